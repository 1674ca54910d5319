// The notices of the npm packages whose code or files end up in the built page, taken from the
// bundle: rollup-plugin-license reads each package's name, version, licence and licence text
// for the modules Rollup renders into the chunks. Two kinds of bundled files are not rendered
// code, so this plugin hands them to it as well:
// - stylesheets: their rules go to the one extracted stylesheet, so their modules render to
//   nothing in the chunks (the icon font's stylesheet, the framework's styles);
// - the files a stylesheet's url() names: font files, which the build copies into the page
//   (the Roboto faces of src/fonts/roboto.css, the icon font).
// The build writes them to `third-party-notices.json` in the page files; the program's build
// adds its native components to that list (packaging/notices.mjs).
import fs from 'node:fs'
import path from 'node:path'
import license from 'rollup-plugin-license'

export const NOTICES_FILE = 'third-party-notices.json'

const STYLESHEET = /\.(css|scss|sass)$/
const URL_IN_CSS = /url\(\s*(['"]?)([^'")]+)\1\s*\)/g

function plainId(id) {
  return id.replace(/^\0/, '').replace(/[?#].*$/, '')
}

// The package folder that holds a bare url() such as '@fontsource/roboto/files/x.woff2',
// looked up through the node_modules folders above the stylesheet.
function bareUrlFile(specifier, importer) {
  const parts = specifier.split('/')
  const name = specifier.startsWith('@') ? parts.slice(0, 2).join('/') : parts[0]
  const rest = parts.slice(name.split('/').length).join('/')
  for (let dir = path.dirname(importer); ; dir = path.dirname(dir)) {
    const candidate = path.join(dir, 'node_modules', name)
    if (fs.existsSync(path.join(candidate, 'package.json'))) return path.join(candidate, rest)
    if (path.dirname(dir) === dir) return null
  }
}

// The files a stylesheet's url()s name, on disk (data: and absolute URLs are not files).
export function stylesheetUrlFiles(css, importer) {
  const files = []
  for (const [, , raw] of css.matchAll(URL_IN_CSS)) {
    const url = raw.trim().replace(/[?#].*$/, '')
    if (!url || /^(data:|[a-z]+:\/\/|\/|#)/i.test(url)) continue
    const file = url.startsWith('.') ? path.resolve(path.dirname(importer), url) : bareUrlFile(url, importer)
    if (file && fs.existsSync(file)) files.push(file)
  }
  return files
}

// One notice as the page and the program's build use it.
export function noticeOf(dependency) {
  return {
    name: dependency.name,
    version: dependency.version,
    license: dependency.license,
    licenseText: dependency.licenseText ?? '',
    ...(dependency.noticeText ? { noticeText: dependency.noticeText } : {}),
  }
}

// The program's own licence: its SPDX name (package.json) and its text (LICENSE at the root).
function ownLicense() {
  const name = JSON.parse(fs.readFileSync(new URL('../package.json', import.meta.url), 'utf8')).license
  const text = fs.readFileSync(new URL('../../LICENSE', import.meta.url), 'utf8')
  if (!name || !text.trim()) throw new Error('the program has no licence name or text')
  return { name, text }
}

export default function pageNotices() {
  let found = []
  const scanner = license({
    thirdParty: {
      includePrivate: false,
      output: (dependencies) => {
        found = dependencies
      },
    },
  })
  const urlFiles = new Map()
  return {
    name: 'tallowin-page-notices',
    apply: 'build',
    enforce: 'pre',
    // Before Vite turns a stylesheet into a module: note the files its url()s name.
    transform(code, id) {
      const file = plainId(id)
      if (STYLESHEET.test(file)) urlFiles.set(file, stylesheetUrlFiles(code, file))
      return null
    },
    renderChunk(code, chunk, outputOptions) {
      const modules = {}
      for (const [id, module] of Object.entries(chunk.modules)) {
        const file = plainId(id)
        if (STYLESHEET.test(file)) {
          modules[file] = { ...module, renderedLength: Math.max(module.renderedLength, 1) }
          for (const named of urlFiles.get(file) ?? []) modules[named] = { renderedLength: 1 }
        } else {
          modules[id] = module
        }
      }
      // Only the scan is wanted: the plugin's banner is not used, so the chunk stays as it is.
      scanner.renderChunk.call(this, code, { ...chunk, modules }, { ...outputOptions, sourcemap: false })
      return null
    },
    generateBundle() {
      scanner.generateBundle.call(this)
      const notices = found.map(noticeOf).sort((a, b) => a.name.localeCompare(b.name))
      const missing = notices.filter((notice) => !notice.licenseText.trim())
      if (missing.length) {
        this.error(`no licence text for ${missing.map((notice) => `${notice.name} ${notice.version}`).join(', ')}`)
      }
      this.emitFile({
        type: 'asset',
        fileName: NOTICES_FILE,
        source: `${JSON.stringify({
          license: ownLicense(),
          components: notices.map((notice) => ({ ...notice, part: 'page' })),
        }, null, 1)}\n`,
      })
    },
  }
}

// For the check of the notices (tests/built/notices.test.mjs): writes the modules Rollup
// rendered code of into each chunk to `file`, as { chunk: [module id, ...] }, apart from the
// notices' own scan.
export function bundleReport(file) {
  return {
    name: 'tallowin-bundle-report',
    apply: 'build',
    generateBundle(options, bundle) {
      const report = {}
      for (const chunk of Object.values(bundle)) {
        if (chunk.type !== 'chunk') continue
        report[chunk.fileName] = Object.entries(chunk.modules)
          .filter(([, module]) => module.renderedLength > 0)
          .map(([id]) => id)
      }
      fs.writeFileSync(file, JSON.stringify(report, null, 1))
    },
  }
}
