// packaging/notices.mjs: reading Debian copyright files, the copyright lines of licence texts,
// and the joined notices and Debian copyright file a build writes from small fixtures.
//
//   node --test packaging/notices.test.mjs
import assert from 'node:assert/strict'
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs'
import os from 'node:os'
import path from 'node:path'
import { after, describe, test } from 'node:test'
import { copyrightLines, debianCopyright, debianLicense, joinNotices, noticesText, paragraphsOf } from './notices.mjs'

const INLINE = `Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: thing

Files: *
Copyright: 2020 Ann Author
 2021 Bob Builder
License: Expat
 Permission is hereby granted.
 .
 THE SOFTWARE IS PROVIDED "AS IS".

Files: debian/*
Copyright: 2022 A Packager
License: GPL-2+
`

const STANDALONE = `Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/

Files: tools/*
Copyright: 2009 Someone
License: BSD-3-clause

Files: *
Copyright: 2012 Sam Upstream
License: LGPL-2.1 or MPL-2.0

License: LGPL-2.1 or MPL-2.0
 Either licence applies.
 .
 See /usr/share/common-licenses.

License: BSD-3-clause
 Redistribution is permitted.
`

describe('Debian copyright files', () => {
  test('paragraphs keep continuation lines and skip blank blocks', () => {
    const paragraphs = paragraphsOf(INLINE)
    assert.equal(paragraphs.length, 3)
    assert.equal(paragraphs[1].get('copyright'), '2020 Ann Author\n2021 Bob Builder')
    assert.equal(paragraphs[2].get('license'), 'GPL-2+')
  })

  const cases = [
    {
      name: 'licence text inline in the Files: * paragraph',
      text: INLINE,
      wanted: { name: 'Expat', copyright: '2020 Ann Author\n2021 Bob Builder', text: 'Permission is hereby granted.\n\nTHE SOFTWARE IS PROVIDED "AS IS".' },
    },
    {
      name: 'licence text in the stand-alone paragraph of its name, Files: * not first',
      text: STANDALONE,
      wanted: { name: 'LGPL-2.1 or MPL-2.0', copyright: '2012 Sam Upstream', text: 'Either licence applies.\n\nSee /usr/share/common-licenses.' },
    },
  ]
  for (const { name, text, wanted } of cases) {
    test(name, () => assert.deepEqual(debianLicense(text), wanted))
  }

  test('a file without a Files: * paragraph gives nothing', () => {
    assert.equal(debianLicense('Files: src/*\nCopyright: x\nLicense: MIT\n'), null)
  })
})

test('copyright lines of licence texts', () => {
  const cases = [
    ['Copyright (c) 2014-present, Yuxi (Evan) You\n\nPermission...', ['2014-present, Yuxi (Evan) You']],
    ['Copyright © 2016 Vuetify, LLC\nCopyright (C) 2018 by Marijn', ['2016 Vuetify, LLC', '2018 by Marijn']],
    ['The above copyright notice and this permission notice shall be included', []],
    ['Copyright 2014-2024 Chart.js Contributors\nCopyright 2014-2024 Chart.js Contributors', ['2014-2024 Chart.js Contributors']],
    ['                                 Apache License\n   Copyright [yyyy] [name of copyright owner]', []],
  ]
  for (const [text, wanted] of cases) assert.deepEqual(copyrightLines(text), wanted, text)
})

describe('a build\'s joined notices', () => {
  const folder = mkdtempSync(path.join(os.tmpdir(), 'tallowin-notices-'))
  after(() => rmSync(folder, { recursive: true, force: true }))
  const file = (name, text) => {
    const at = path.join(folder, name)
    writeFileSync(at, text)
    return at
  }
  const page = {
    license: { name: 'MIT', text: 'MIT License\n\nCopyright (c) 2026 The Tallowin authors\n\nPermission is hereby granted.\n' },
    components: [
      { name: 'vue-ish', version: '3.2.47', license: 'MIT', licenseText: 'Copyright (c) 2014 Evan\n\nPermission.', part: 'page' },
      { name: 'fonts-ish', version: '1.0.0', license: 'Apache-2.0', licenseText: 'Apache License\nVersion 2.0\n\nlong text', part: 'page' },
    ],
  }
  const native = [
    { name: 'Compiled', version: '1.2-1', part: 'program', file: file('compiled', INLINE), debianPackage: 'libcompiled-dev' },
    { name: 'Linked', version: '3.0-2', part: 'linked', file: file('linked', STANDALONE), debianPackage: 'liblinked3' },
    { name: 'Loader', version: '9.0', part: 'shipped', file: file('loader', 'Vendor licence terms.\n'), license: 'LicenseRef-Vendor' },
  ]

  test('every component with its licence and its full text, in page then native order', () => {
    const notices = joinNotices(page, native, '1.0.0')
    assert.deepEqual(notices.components.map(({ name, license, part }) => [name, license, part]), [
      ['vue-ish', 'MIT', 'page'], ['fonts-ish', 'Apache-2.0', 'page'], ['Compiled', 'Expat', 'program'],
      ['Linked', 'LGPL-2.1 or MPL-2.0', 'linked'], ['Loader', 'LicenseRef-Vendor', 'shipped'],
    ])
    assert.equal(notices.components[2].licenseText, INLINE)
    const text = noticesText(notices)
    assert.match(text, /^Tallowin 1\.0\.0\n/)
    for (const name of ['vue-ish 3.2.47', 'Compiled 1.2-1', 'Linked 3.0-2', 'Loader 9.0', 'Vendor licence terms.']) {
      assert.ok(text.includes(name), name)
    }
  })

  test('a copyright file not in the machine-readable format needs the licence named', () => {
    const plain = { name: 'Runtime', version: '12', part: 'program', file: file('plain', 'This work was packaged by someone.\n'), debianPackage: 'gcc-base' }
    assert.throws(() => joinNotices(page, [plain], '1.0.0'), /no "Files: \*" paragraph/)
    const named = joinNotices(page, [{ ...plain, license: 'GPL-3.0-or-later WITH GCC-exception-3.1' }], '1.0.0')
    assert.equal(named.components.at(-1).license, 'GPL-3.0-or-later WITH GCC-exception-3.1')
  })

  test('a component without licence text stops the build', () => {
    const empty = [{ name: 'Empty', version: '1', part: 'shipped', file: file('empty', '  \n'), license: 'X' }]
    assert.throws(() => joinNotices(page, empty, '1.0.0'), /no licence text for Empty/)
  })

  test('the Debian copyright file: the program, the page and what is compiled in, not what is linked', () => {
    const copyright = debianCopyright(joinNotices(page, native, '1.0.0'), { ownCopyright: '2026 The Tallowin authors' })
    const paragraphs = paragraphsOf(copyright)
    assert.deepEqual(paragraphs.map((fields) => fields.get('files')), [
      undefined, '*', 'frontend/node_modules/vue-ish/*', 'frontend/node_modules/fonts-ish/*',
      'debian-package/libcompiled-dev/*', 'shipped/Loader/*',
    ])
    assert.ok(!copyright.includes('Linked'))
    // MIT is Debian's Expat; Apache-2.0 points at the system's copy; empty lines are " .".
    assert.match(paragraphs[1].get('license'), /^Expat\n/)
    assert.equal(paragraphs[2].get('copyright'), '2014 Evan')
    assert.match(paragraphs[3].get('license'), /^Apache-2.0\n.*\/usr\/share\/common-licenses\/Apache-2.0/s)
    assert.match(paragraphs[4].get('license'), /^Expat\nPermission is hereby granted\.\n\.\nTHE SOFTWARE/)
    assert.ok(!/\n\n(?![A-Z])/.test(copyright.trimEnd()), 'a paragraph holds an empty line')
  })
})
