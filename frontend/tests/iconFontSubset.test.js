import { describe, expect, it } from 'vitest'
import { iconCodePoints, pointIconFaces } from '../tools/iconFontSubset.mjs'

describe('the icon code points a stylesheet shows', () => {
  it.each([
    ['an escape', '.mdi-plus::before{content:"\\F0415"}', [['mdi-plus', 0xf0415]]],
    ['a lower-case escape and one colon', '.mdi-plus:before { content: "\\f0415" }', [['mdi-plus', 0xf0415]]],
    ['the character itself', '.mdi-plus:before{content:"\u{f0415}"}', [['mdi-plus', 0xf0415]]],
    ['rules that share a glyph', '.mdi-a:before,.mdi-b::before{content:"\\F0001"}', [['mdi-a', 0xf0001], ['mdi-b', 0xf0001]]],
    ['a rule with more than the glyph', '.mdi-blank:before{content:"\\F068C";visibility:hidden}', [['mdi-blank', 0xf068c]]],
    ['rules that are not a glyph', '.mdi-spin:before{animation:spin 2s} .mdi:before{content:"x"} .mdi-set{display:inline}', []],
    ['an icon inside another element', '.v-btn .mdi-plus:before{content:"\\F0415"}', []],
  ])('%s', (_, css, icons) => {
    expect([...iconCodePoints(css)]).toEqual(icons)
  })
})

describe('the icon faces pointed at the cut font', () => {
  const css = [
    '@font-face{font-family:"Material Design Icons";src:url(/a.eot);src:url(/a.woff2) format("woff2"),url(/a.ttf)}',
    "@font-face{font-family:'Roboto';src:url(/r.woff2) format(\"woff2\")}",
  ].join('')

  it('gives the icon face the one source and leaves the other faces alone', () => {
    const out = pointIconFaces(css, '/assets/cut.woff2')
    expect(out).toContain('@font-face{font-family:"Material Design Icons";src:url(/assets/cut.woff2) format("woff2")}')
    expect(out).toContain("src:url(/r.woff2) format(\"woff2\")")
    expect(out).not.toMatch(/a\.(eot|woff2|ttf)/)
  })
})
