// The icon font's stylesheet carries a `.mdi-<name>::before { content: ... }` rule for every
// icon in the font, some 270 KB the web view must parse at start-up while the page uses a few
// dozen. This build step keeps only the rules for icon names found in the built
// scripts and the index document; everything else in the stylesheet stays as it is.

const ICON_NAME = /\bmdi-[a-z0-9]+(?:-[a-z0-9]+)*/g

// A rule with a single icon selector whose only declaration is the glyph. Rules that list
// several selectors, combine classes or set anything else are left alone.
const GLYPH_RULE = /(?<=^|[{}])\.(mdi-[a-z0-9-]+)::?before\s*\{\s*content\s*:\s*("(?:[^"\\]|\\.)*"|'(?:[^'\\]|\\.)*')\s*;?\s*\}/g

export function collectIconNames(texts) {
  const names = new Set()
  for (const text of texts) {
    for (const match of text.matchAll(ICON_NAME)) names.add(match[0])
  }
  return names
}

export function pruneIconRules(css, usedNames) {
  return css.replace(GLYPH_RULE, (rule, name) => (usedNames.has(name) ? rule : ''))
}

export default function pruneIconRulesPlugin() {
  return {
    name: 'tallowin:prune-icon-rules',
    apply: 'build',
    enforce: 'post',
    generateBundle(_options, bundle) {
      const files = Object.values(bundle)
      const texts = files.flatMap((file) => {
        if (file.type === 'chunk') return [file.code]
        if (file.fileName.endsWith('.html') && typeof file.source === 'string') return [file.source]
        return []
      })
      const usedNames = collectIconNames(texts)
      for (const file of files) {
        if (file.type === 'asset' && file.fileName.endsWith('.css')) {
          file.source = pruneIconRules(String(file.source), usedNames)
        }
      }
    },
  }
}
