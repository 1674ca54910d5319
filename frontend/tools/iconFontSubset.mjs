// Cuts the icon font to the glyphs the built stylesheet can show. The glyphs are read from the
// `.mdi-*::before` rules the stylesheet kept after its purge (the icons of the page's sources
// and the ones the framework picks at run time), so an icon that keeps its rule keeps its
// glyph. The cut is made by pyftsubset (Debian's fonttools) as one woff2 file, the only
// format the web view asks for; the icon font's other formats leave the build.
import { execFileSync } from 'node:child_process'
import { createHash } from 'node:crypto'
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs'
import { tmpdir } from 'node:os'
import path from 'node:path'
import postcss from 'postcss'

const FAMILY = 'Material Design Icons'
const FONT_FILE = /(^|\/)materialdesignicons-webfont-[\w-]+\.(woff2|woff|ttf|eot)$/
const ICON_BEFORE = /^\.mdi-[\w-]+::?before$/

// The text of a CSS string: quotes off, escapes (`\F0415`, `\"`) read.
function cssString(value) {
  return value
    .trim()
    .slice(1, -1)
    .replace(/\\([0-9a-fA-F]{1,6})\s?|\\(.)/g, (_, hex, other) =>
      hex ? String.fromCodePoint(parseInt(hex, 16)) : other)
}

// The code points of the icons a stylesheet shows, by icon class (`mdi-plus` -> 0xf0415).
export function iconCodePoints(css) {
  const icons = new Map()
  postcss.parse(css).walkRules((rule) => {
    const icon = rule.selectors.filter((selector) => ICON_BEFORE.test(selector))
    if (icon.length === 0) return
    rule.walkDecls('content', (decl) => {
      const text = cssString(decl.value)
      if ([...text].length !== 1) return
      for (const selector of icon) icons.set(selector.replace(/::?before$/, '').slice(1), text.codePointAt(0))
    })
  })
  return icons
}

// The font cut to the given code points, as woff2 bytes.
export function subsetFont(font, codePoints) {
  const work = mkdtempSync(path.join(tmpdir(), 'tallowin-icons-'))
  try {
    const input = path.join(work, 'in')
    const output = path.join(work, 'out.woff2')
    writeFileSync(input, font)
    const unicodes = [...new Set(codePoints)].map((point) => point.toString(16)).join(',')
    execFileSync('pyftsubset', [input, `--unicodes=${unicodes}`, '--flavor=woff2', `--output-file=${output}`], {
      stdio: ['ignore', 'ignore', 'pipe'],
    })
    return readFileSync(output)
  } finally {
    rmSync(work, { recursive: true, force: true })
  }
}

function isIconFace(atRule) {
  let family = false
  atRule.walkDecls('font-family', (decl) => {
    family ||= decl.value.replace(/["']/g, '').trim() === FAMILY
  })
  return family
}

// The stylesheet with the icon font's faces pointing at `url` as their only source.
export function pointIconFaces(css, url) {
  const root = postcss.parse(css)
  root.walkAtRules('font-face', (atRule) => {
    if (!isIconFace(atRule)) return
    atRule.walkDecls('src', (decl) => decl.remove())
    atRule.append({ prop: 'src', value: `url(${url}) format("woff2")` })
  })
  return root.toString()
}

export default function iconFontSubset() {
  let base = '/'
  return {
    name: 'tallowin-icon-font-subset',
    apply: 'build',
    enforce: 'post',
    configResolved(config) {
      base = config.base
    },
    generateBundle(options, bundle) {
      const stylesheet = Object.values(bundle).find((file) => file.type === 'asset' && file.fileName.endsWith('.css'))
      const fonts = Object.values(bundle).filter((file) => file.type === 'asset' && FONT_FILE.test(file.fileName))
      const woff2 = fonts.find((file) => file.fileName.endsWith('.woff2'))
      if (!stylesheet || !woff2) return this.error('the build holds no stylesheet or no woff2 icon font')
      const css = String(stylesheet.source)
      const cut = subsetFont(woff2.source, iconCodePoints(css).values())
      const hash = createHash('sha256').update(cut).digest('hex').slice(0, 8)
      const fileName = path.posix.join(path.posix.dirname(woff2.fileName), `materialdesignicons-webfont-${hash}.woff2`)
      for (const font of fonts) delete bundle[font.fileName]
      this.emitFile({ type: 'asset', fileName, source: cut })
      stylesheet.source = pointIconFaces(css, base + fileName)
    },
  }
}
