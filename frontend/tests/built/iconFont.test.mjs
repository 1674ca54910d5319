// The built page can show every icon it names: each `mdi-*` class of the page's sources and
// each icon the framework picks by alias has a rule in the built stylesheet, and the icon
// font that stylesheet loads holds a glyph for the rule's code point.
//
//   TALLOWIN_DIST=../build/frontend/dist node --test tests/built/
import assert from 'node:assert/strict'
import { execFileSync } from 'node:child_process'
import { existsSync, readdirSync, readFileSync } from 'node:fs'
import path from 'node:path'
import { test } from 'node:test'
import { fileURLToPath } from 'node:url'
import postcss from 'postcss'
import { aliases } from 'vuetify/iconsets/mdi'
import { iconCodePoints } from '../../tools/iconFontSubset.mjs'

const frontend = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..')
const dist = path.resolve(frontend, process.env.TALLOWIN_DIST ?? '../build/frontend/dist')

function filesBelow(folder) {
  return readdirSync(folder, { withFileTypes: true, recursive: true })
    .filter((entry) => entry.isFile())
    .map((entry) => path.join(entry.path ?? entry.parentPath, entry.name))
}

function pageIconNames() {
  const names = new Set(Object.values(aliases).filter((alias) => alias.startsWith('mdi-')))
  for (const file of filesBelow(path.join(frontend, 'src'))) {
    for (const [name] of readFileSync(file, 'utf8').matchAll(/\bmdi-[a-z0-9]+(-[a-z0-9]+)*/g)) names.add(name)
  }
  return names
}

const stylesheetText = () => {
  const assets = path.join(dist, 'assets')
  return readFileSync(path.join(assets, readdirSync(assets).find((name) => name.endsWith('.css'))), 'utf8')
}

// The files the icon font's faces load, as paths inside the build.
function iconFontFiles(css) {
  const files = []
  postcss.parse(css).walkAtRules('font-face', (face) => {
    if (!face.toString().includes('Material Design Icons')) return
    face.walkDecls('src', (src) => {
      for (const [, url] of src.value.matchAll(/url\(["']?([^"')?#]+)/g)) files.push(path.join(dist, url))
    })
  })
  return files
}

function fontCodePoints(file) {
  const cmap = execFileSync('ttx', ['-q', '-t', 'cmap', '-o', '-', file], { encoding: 'utf8' })
  return new Set([...cmap.matchAll(/<map code="(0x[0-9a-f]+)"/g)].map(([, code]) => Number(code)))
}

test('every icon the page names has a rule and a glyph in the built icon font', () => {
  const css = stylesheetText()
  const rules = iconCodePoints(css)
  const fonts = iconFontFiles(css)
  assert.deepEqual(fonts.map((file) => path.extname(file)), ['.woff2'], 'the icon face loads one woff2 file')
  assert.ok(existsSync(fonts[0]), `${fonts[0]} is in the build`)
  const glyphs = fontCodePoints(fonts[0])
  const names = pageIconNames()
  assert.ok(names.has('mdi-pencil') && names.has('mdi-chevron-down'), 'the sources and the aliases are read')
  const missing = [...names].filter((name) => !rules.has(name) || !glyphs.has(rules.get(name)))
  assert.deepEqual(missing, [], 'icons without a rule or a glyph')
})

test('the built icon font holds the glyphs of the rules and no others', () => {
  const css = stylesheetText()
  const rules = iconCodePoints(css)
  const glyphs = fontCodePoints(iconFontFiles(css)[0])
  assert.deepEqual([...glyphs].sort(), [...new Set(rules.values())].sort())
})
