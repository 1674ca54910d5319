import { describe, expect, it } from 'vitest'
import { collectIconNames, pruneIconRules } from '../build/pruneIconRules.js'

const used = new Set(['mdi-pencil', 'mdi-chevron-up'])

describe('pruneIconRules', () => {
  it.each([
    ['drops an unused glyph rule', '.mdi-abacus:before{content:"\\F16E0"}', ''],
    ['keeps a used glyph rule', '.mdi-pencil:before{content:"\\F03EB"}', '.mdi-pencil:before{content:"\\F03EB"}'],
    ['does not keep a longer name for a used prefix', '.mdi-pencil-box:before{content:"x"}', ''],
    ['handles the double-colon form and spacing', '.mdi-abacus::before { content: "x"; }', ''],
    [
      'drops only the unused one of neighbouring rules',
      '.mdi-abacus:before{content:"a"}.mdi-pencil:before{content:"p"}.mdi-zip-box:before{content:"z"}',
      '.mdi-pencil:before{content:"p"}',
    ],
    [
      'drops a run of unused rules',
      '.mdi-abacus:before{content:"a"}.mdi-zip-box:before{content:"z"}.mdi-zodiac-leo:before{content:"l"}.x{color:red}',
      '.x{color:red}',
    ],
    [
      'keeps a rule listing several selectors',
      '.mdi-abacus:before,.mdi-zip-box:before{content:"a"}',
      '.mdi-abacus:before,.mdi-zip-box:before{content:"a"}',
    ],
    ['keeps a rule with a combined selector', '.v-icon .mdi-abacus:before{content:"a"}', '.v-icon .mdi-abacus:before{content:"a"}'],
    ['keeps a helper rule that sets more than the glyph', '.mdi-blank:before{content:"";visibility:hidden}', '.mdi-blank:before{content:"";visibility:hidden}'],
    ['keeps a helper rule without a glyph', '.mdi-rotate-45:before{transform:rotate(45deg)}', '.mdi-rotate-45:before{transform:rotate(45deg)}'],
    [
      'keeps the font face and base class',
      '@font-face{font-family:Material Design Icons;src:url(a.woff2)}.mdi:before,.mdi-set{display:inline-block}',
      '@font-face{font-family:Material Design Icons;src:url(a.woff2)}.mdi:before,.mdi-set{display:inline-block}',
    ],
    [
      'prunes inside a block and keeps the block',
      '@media print{.mdi-abacus:before{content:"a"}.mdi-pencil:before{content:"p"}}',
      '@media print{.mdi-pencil:before{content:"p"}}',
    ],
    ['keeps a rule whose glyph is followed by another declaration', '.mdi-abacus:before{content:"a";color:red}', '.mdi-abacus:before{content:"a";color:red}'],
  ])('%s', (_name, css, expected) => {
    expect(pruneIconRules(css, used)).toBe(expected)
  })
})

describe('collectIconNames', () => {
  it('finds whole icon names in scripts and markup', () => {
    const names = collectIconNames([
      'const a={sortAsc:"mdi-arrow-up",next:"mdi-chevron-right"};h("i",{class:"mdi-magnify"})',
      '<i class="mdi mdi-close-circle"></i>',
    ])
    expect([...names].sort()).toEqual(['mdi-arrow-up', 'mdi-chevron-right', 'mdi-close-circle', 'mdi-magnify'])
  })
})
