// The built page's notices against what the bundle really holds. The packages are found
// apart from the notices' own scan: from the modules Rollup rendered into the chunks of a
// second build of the page (TALLOWIN_BUNDLE_REPORT) and from the font files in the page (each
// named after the package file it was copied from). Every package found has a notice with its licence
// text, and no notice names a package the bundle does not hold. The build's joined notices
// (TALLOWIN_NOTICES_DIR: third-party-notices.json, THIRD-PARTY-NOTICES) hold all of the page's
// and a licence text for each native component.
//
//   TALLOWIN_DIST=../build/frontend/dist TALLOWIN_NOTICES_DIR=../build/notices \
//     node --test tests/built/notices.test.mjs
import assert from 'node:assert/strict'
import { existsSync, mkdtempSync, readdirSync, readFileSync, rmSync } from 'node:fs'
import os from 'node:os'
import path from 'node:path'
import { after, before, describe, test } from 'node:test'
import { fileURLToPath } from 'node:url'
import { execFileSync } from 'node:child_process'

const frontend = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..')
const dist = path.resolve(frontend, process.env.TALLOWIN_DIST ?? '../build/frontend/dist')
const noticesDir = process.env.TALLOWIN_NOTICES_DIR && path.resolve(frontend, process.env.TALLOWIN_NOTICES_DIR)

function filesBelow(folder) {
  return readdirSync(folder, { withFileTypes: true, recursive: true })
    .filter((entry) => entry.isFile())
    .map((entry) => path.join(entry.path ?? entry.parentPath, entry.name))
}

// '/x/node_modules/@vue/shared/dist/x.js' gives '@vue/shared' in '/x/node_modules/@vue/shared'
// (the innermost package: a package may hold its own copy of another).
function packageOf(file) {
  const parts = file.split(/[\\/]/)
  const at = parts.lastIndexOf('node_modules')
  if (at < 0) return null
  const name = parts[at + 1]?.startsWith('@') ? `${parts[at + 1]}/${parts[at + 2]}` : parts[at + 1]
  return { name, folder: [...parts.slice(0, at + 1), name].join('/') }
}

function versionOf(folder) {
  return JSON.parse(readFileSync(path.join(folder, 'package.json'), 'utf8')).version
}

// The packages that hold a file named like a page font ('roboto-latin-400-normal-Ab12.woff2'
// was copied from 'roboto-latin-400-normal.woff2'), among the page's own dependencies.
function fontPackages(fonts) {
  const dependencies = Object.keys(JSON.parse(readFileSync(path.join(frontend, 'package.json'), 'utf8')).dependencies)
  const byName = new Map()
  for (const name of dependencies) {
    for (const file of filesBelow(path.join(frontend, 'node_modules', name))) {
      byName.set(path.basename(file), name)
    }
  }
  return fonts.map((font) => {
    const stem = path.basename(font).replace(/-[A-Za-z0-9_-]{8}(\.[a-z0-9]+)$/, '$1')
    return { font: path.basename(font), package: byName.get(stem) }
  })
}

describe('the page notices', () => {
  let out
  let notices
  const bundled = new Map() // package -> { folder, where it was found }
  before(async () => {
    notices = JSON.parse(readFileSync(path.join(dist, 'third-party-notices.json'), 'utf8'))
    out = mkdtempSync(path.join(os.tmpdir(), 'tallowin-notices-'))
    // The page's own build command, as the program's build runs it, reporting its chunks.
    const report = path.join(out, 'report.json')
    execFileSync(process.execPath, [path.join(frontend, 'node_modules/vite/bin/vite.js'), 'build',
      '--outDir', path.join(out, 'dist'), '--emptyOutDir', '--logLevel', 'error'],
    { cwd: frontend, stdio: 'inherit', env: { ...process.env, TALLOWIN_BUNDLE_REPORT: report } })
    for (const [chunk, modules] of Object.entries(JSON.parse(readFileSync(report, 'utf8')))) {
      for (const id of modules) {
        const found = packageOf(id.replace(/^\0/, '').replace(/[?#].*$/, ''))
        if (found) bundled.set(found.name, { folder: found.folder, in: chunk })
      }
    }
    const fonts = filesBelow(dist).filter((file) => /\.(woff2?|ttf|otf)$/.test(file))
    assert.ok(fonts.length > 0, 'the page holds no font')
    for (const { font, package: name } of fontPackages(fonts)) {
      assert.ok(name, `no package holds the font ${font}`)
      bundled.set(name, { folder: path.join(frontend, 'node_modules', name), in: font })
    }
  })
  after(() => {
    if (out) rmSync(out, { recursive: true, force: true })
  })

  test('the bundle holds the page framework, its chart and its fonts', () => {
    for (const name of ['@vue/runtime-core', 'vuetify', 'chart.js', '@fontsource/roboto', '@mdi/font']) {
      assert.ok(bundled.has(name), `${name} was not found in the bundle`)
    }
  })

  test('every package the bundle holds has a notice with its version, licence and licence text', () => {
    const named = new Map(notices.components.map((notice) => [notice.name, notice]))
    const lacking = [...bundled].filter(([name, { folder }]) => {
      const notice = named.get(name)
      return !notice || !notice.license || !notice.licenseText?.trim() || notice.version !== versionOf(folder)
    }).map(([name, { in: where }]) => `${name} (in ${where})`)
    assert.deepEqual(lacking, [])
  })

  test('no notice names a package the bundle does not hold', () => {
    const stale = notices.components.filter((notice) => !bundled.has(notice.name)).map((notice) => notice.name)
    assert.deepEqual(stale, [])
  })

  test("the program's own licence is the MIT licence of LICENSE", () => {
    assert.equal(notices.license.name, 'MIT')
    assert.equal(notices.license.text, readFileSync(path.join(frontend, '..', 'LICENSE'), 'utf8'))
  })

  test("the build's notices hold the page's and a licence text for each native component", { skip: !noticesDir && 'TALLOWIN_NOTICES_DIR is not set' }, () => {
    const joined = JSON.parse(readFileSync(path.join(noticesDir, 'third-party-notices.json'), 'utf8'))
    const text = readFileSync(path.join(noticesDir, 'THIRD-PARTY-NOTICES'), 'utf8')
    const page = joined.components.filter((component) => component.part === 'page')
    assert.deepEqual(page, notices.components)
    const native = joined.components.filter((component) => component.part !== 'page')
    assert.ok(native.length > 0, 'no native component')
    for (const component of joined.components) {
      assert.ok(component.license && component.licenseText.trim(), `${component.name} has no licence`)
      assert.ok(text.includes(`\n${component.name} ${component.version}`.trimEnd()), `THIRD-PARTY-NOTICES lacks ${component.name}`)
    }
    assert.ok(existsSync(path.join(noticesDir, 'copyright')) || process.platform === 'win32')
  })
})
