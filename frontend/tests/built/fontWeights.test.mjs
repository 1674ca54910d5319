// The built page's text weights: every weight its stylesheet sets has a Roboto face among the
// page's own, and the font loader asks for those weights and no others (it fetches every
// weight it is named, whether text uses it or not).
//
//   TALLOWIN_DIST=../build/frontend/dist node --test tests/built/fontWeights.test.mjs
import assert from 'node:assert/strict'
import { readdirSync, readFileSync } from 'node:fs'
import path from 'node:path'
import { test } from 'node:test'
import { fileURLToPath } from 'node:url'

const frontend = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..')
const assets = path.resolve(frontend, process.env.TALLOWIN_DIST ?? '../build/frontend/dist', 'assets')
const assetText = (match) => readdirSync(assets).filter(match).map((name) => readFileSync(path.join(assets, name), 'utf8'))

// "bold" is 700; "bolder" of the normal and the medium weight (the page's body and buttons) too.
const named = { normal: ['400'], bold: ['700'], bolder: ['700'] }

test('every text weight of the built stylesheet has a face, and the loader asks for exactly those', () => {
  const [stylesheet] = assetText((name) => name.endsWith('.css'))
  const used = new Set()
  for (const [, value] of stylesheet.matchAll(/font-weight:\s*([a-z0-9]+)/g)) {
    for (const weight of named[value] ?? [value]) used.add(weight)
  }
  assert.ok(used.has('400') && used.has('500'), `weights read from the stylesheet: ${[...used]}`)

  const scripts = assetText((name) => name.endsWith('.js')).join('\n')
  const faces = [...scripts.matchAll(/font-family:\s*["']?Roboto["']?;[^}]*?font-weight:\s*(\d+)/g)].map((match) => match[1])
  for (const weight of used) assert.ok(faces.includes(weight), `no Roboto face of weight ${weight}`)

  const [families] = [...scripts.matchAll(/Roboto:((?:n\d,?)+)/g)].map((match) => match[1])
  assert.ok(families, 'the font loader names no Roboto weights')
  const asked = families.split(',').map((variation) => `${variation.slice(1)}00`)
  assert.deepEqual(asked.sort(), [...used].sort())
})
