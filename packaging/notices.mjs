// Joins the page's notices (the page build's third-party-notices.json) and the build's native
// components (cmake/notices.cmake) into one build's notices:
//   --json       the third-party-notices.json the page files serve to the About dialog
//   --text       THIRD-PARTY-NOTICES: every component with its licence text, as plain text
//   --copyright  (optional) a Debian copyright file in the machine-readable format: the
//                program's licence and that of each component the package carries inside the
//                program (the page's packages and what is compiled in), not the libraries it
//                links, whose packages carry their own
//
//   node packaging/notices.mjs --page PAGE.json --native NATIVE.json --version 1.0.0
//     --json OUT.json --text OUT.txt [--copyright OUT]
import fs from 'node:fs'
import path from 'node:path'
import { parseArgs } from 'node:util'

const PARTS = {
  page: 'in the page',
  program: 'compiled into the program',
  linked: 'a library the program links',
  shipped: 'shipped beside the program',
}

// The paragraphs of a Debian copyright file, each a map of field name to value (continuation
// lines joined with '\n', their leading space removed).
export function paragraphsOf(text) {
  return text.split(/\n[ \t]*\n/).map((block) => {
    const fields = new Map()
    let last = null
    for (const line of block.split('\n')) {
      if (/^[ \t]/.test(line) && last) fields.set(last, `${fields.get(last)}\n${line.replace(/^[ \t]/, '')}`)
      else {
        const field = line.match(/^([A-Za-z-]+):[ \t]*(.*)$/)
        if (!field) continue
        last = field[1].toLowerCase()
        fields.set(last, field[2])
      }
    }
    return fields
  }).filter((fields) => fields.size > 0)
}

// From a Debian copyright file: the licence name, copyright and licence text of its
// `Files: *` paragraph (the text given there, or in the stand-alone paragraph of that name).
export function debianLicense(text) {
  const paragraphs = paragraphsOf(text)
  const main = paragraphs.find((fields) => fields.get('files')?.trim() === '*')
  if (!main?.get('license')) return null
  const [name, ...inline] = main.get('license').split('\n')
  let body = inline.join('\n')
  if (!body.trim()) {
    const standalone = paragraphs.find((fields) => !fields.has('files') && fields.get('license')?.split('\n')[0].trim() === name.trim())
    body = standalone ? standalone.get('license').split('\n').slice(1).join('\n') : ''
  }
  return {
    name: name.trim(),
    copyright: (main.get('copyright') ?? '').trim(),
    text: body.split('\n').map((line) => (line.trim() === '.' ? '' : line)).join('\n').trim(),
  }
}

// The copyright lines of a licence text ("Copyright (c) 2014 Evan You" gives "2014 Evan You").
export function copyrightLines(text) {
  const lines = []
  for (const line of text.split('\n')) {
    const notice = line.match(/^\s*copyright\s*(?:\(c\)|©)?\s*(.*\d.*)$/i)
    if (notice && !/notice|holders|owner/i.test(notice[1])) lines.push(notice[1].replace(/\s*(\(c\)|©)\s*/gi, ' ').trim())
  }
  return [...new Set(lines)]
}

function nativeComponent(entry) {
  const text = fs.readFileSync(entry.file, 'utf8')
  // A copyright file not in the machine-readable format names no licence: the entry does.
  let debian = entry.debianPackage ? debianLicense(text) : null
  if (entry.debianPackage && !debian) {
    if (!entry.license) throw new Error(`${entry.file} has no "Files: *" paragraph with a licence, and no licence is given`)
    debian = { name: entry.license, copyright: '', text }
  }
  return {
    name: entry.name,
    version: entry.version,
    license: entry.license ?? debian.name,
    licenseText: text,
    part: entry.part,
    ...(debian ? { debian: { package: entry.debianPackage, ...debian } } : {}),
  }
}

export function joinNotices(page, native, version) {
  const components = [...page.components, ...native.map(nativeComponent)]
  for (const component of components) {
    if (!component.licenseText?.trim()) throw new Error(`no licence text for ${component.name}`)
  }
  return { version, license: page.license, components }
}

const RULE = '='.repeat(78)

export function noticesText({ version, license, components }) {
  const out = [
    `Tallowin ${version}`,
    '',
    `Tallowin is free software under the ${license.name} licence:`,
    '',
    license.text.trim(),
    '',
    'Tallowin is built with the open-source components below. Each is listed with its',
    'version, its licence and where it is used, followed by its licence text and notices.',
    '',
  ]
  for (const component of components) {
    out.push(RULE, `${component.name} ${component.version ?? ''}`.trim(),
      `Licence: ${component.license}`, `Used: ${PARTS[component.part] ?? component.part}`, RULE, '',
      component.licenseText.trim(), '')
    if (component.noticeText) out.push(component.noticeText.trim(), '')
  }
  return `${out.join('\n')}\n`
}

// A field value in a Debian control-style file: its lines after the first indented by one
// space, empty lines written as " .".
function field(name, value) {
  const [first, ...rest] = value.split('\n')
  return [`${name}: ${first}`.trimEnd(), ...rest.map((line) => (line.trim() ? ` ${line.trimEnd()}` : ' .'))].join('\n')
}

// Debian's name for a licence where it differs from the SPDX one.
const DEBIAN_NAMES = { MIT: 'Expat' }

// Licences Debian keeps in /usr/share/common-licenses: the copyright file points there.
const COMMON_LICENSES = { 'Apache-2.0': 'Apache-2.0' }

function licenseField(name, text) {
  const debianName = DEBIAN_NAMES[name] ?? name
  const common = COMMON_LICENSES[name]
  const body = common
    ? `On Debian systems the complete text of the ${name} licence is in\n/usr/share/common-licenses/${common}.`
    : text.trim()
  return field('License', `${debianName}\n${body}`)
}

export function debianCopyright({ license, components }, { ownCopyright }) {
  const paragraphs = [
    [
      'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/',
      'Upstream-Name: tallowin',
    ].join('\n'),
    [
      'Files: *',
      field('Copyright', ownCopyright),
      licenseField(license.name, license.text),
    ].join('\n'),
  ]
  for (const component of components) {
    if (component.part === 'linked') continue
    if (component.part === 'page') {
      const holders = copyrightLines(component.licenseText)
      paragraphs.push([
        `Files: frontend/node_modules/${component.name}/*`,
        field('Copyright', holders.length ? holders.join('\n') : `the authors of ${component.name}`),
        licenseField(component.license, component.licenseText),
        field('Comment', `${component.name} ${component.version}, built into the program's page.`),
      ].join('\n'))
    } else if (component.debian) {
      const { debian } = component
      paragraphs.push([
        `Files: debian-package/${debian.package}/*`,
        field('Copyright', debian.copyright || `the authors of ${component.name}`),
        licenseField(debian.name, debian.text),
        field('Comment', `${component.name} ${component.version}, compiled into the program from Debian's package ${debian.package}\n(its copyright file: /usr/share/doc/${debian.package}/copyright).`),
      ].join('\n'))
    } else {
      const holders = copyrightLines(component.licenseText)
      paragraphs.push([
        `Files: ${component.part}/${component.name.replace(/[^A-Za-z0-9._+-]+/g, '-')}/*`,
        field('Copyright', holders.length ? holders.join('\n') : `the authors of ${component.name}`),
        licenseField(component.license, component.licenseText),
        field('Comment', `${component.name} ${component.version}, ${PARTS[component.part] ?? component.part}.`),
      ].join('\n'))
    }
  }
  return `${paragraphs.join('\n\n')}\n`
}

function main() {
  const { values } = parseArgs({
    options: Object.fromEntries(['page', 'native', 'version', 'json', 'text', 'copyright', 'own-copyright']
      .map((name) => [name, { type: 'string' }])),
  })
  for (const name of ['page', 'native', 'version', 'json', 'text']) {
    if (!values[name]) throw new Error(`--${name} is missing`)
  }
  const page = JSON.parse(fs.readFileSync(values.page, 'utf8'))
  const native = JSON.parse(fs.readFileSync(values.native, 'utf8'))
  const notices = joinNotices(page, native, values.version)
  const write = (file, text) => {
    fs.mkdirSync(path.dirname(file), { recursive: true })
    fs.writeFileSync(file, text)
  }
  write(values.json, `${JSON.stringify({
    version: notices.version,
    license: notices.license,
    components: notices.components.map(({ debian, ...component }) => component),
  }, null, 1)}\n`)
  write(values.text, noticesText(notices))
  if (values.copyright) {
    write(values.copyright, debianCopyright(notices, { ownCopyright: values['own-copyright'] ?? copyrightLines(notices.license.text).join('\n') }))
  }
}

if (process.argv[1] && path.resolve(process.argv[1]) === path.resolve(new URL(import.meta.url).pathname)) main()
