// Runs axe-core's standard rules inside a page and reports what it finds.
import { createRequire } from 'node:module'
import { readFile } from 'node:fs/promises'

const require = createRequire(import.meta.url)
const axeSource = readFile(require.resolve('axe-core/axe.min.js'), 'utf8')

// Every violation of the page as it is now, within `include` (a CSS selector) when given.
export async function auditPage(page, { include } = {}) {
  // Evaluated rather than added as a script tag: the page's content policy refuses inline scripts.
  if (!(await page.evaluate(() => 'axe' in globalThis))) await page.evaluate(await axeSource)
  return page.evaluate(async (context) => {
    const { violations } = await globalThis.axe.run(context ?? document)
    return violations.map(({ id, impact, help, nodes }) => ({
      id,
      impact,
      help,
      nodes: nodes.map((node) => ({ target: node.target.join(' '), summary: node.failureSummary })),
    }))
  }, include ?? null)
}

// The violations that keep a person from using the page: critical and serious ones.
export const blocking = (violations) =>
  violations.filter((violation) => ['critical', 'serious'].includes(violation.impact))

// Runs in the page: how an element's colour shows over what lies behind it. The colour is
// faded by the element's own and its parents' opacity and laid over their backgrounds,
// blended from the first opaque one upwards.
function measureInPage(kind) {
  const rgba = (text) => {
    const [r, g, b, a = 1] = text.match(/[\d.]+/g).map(Number)
    return { r, g, b, a }
  }
  const over = (top, bottom) => ({
    r: top.r * top.a + bottom.r * (1 - top.a),
    g: top.g * top.a + bottom.g * (1 - top.a),
    b: top.b * top.a + bottom.b * (1 - top.a),
    a: 1,
  })
  const luminance = ({ r, g, b }) => {
    const linear = (c) => (c / 255 <= 0.04045 ? c / 255 / 12.92 : ((c / 255 + 0.055) / 1.055) ** 2.4)
    return 0.2126 * linear(r) + 0.7152 * linear(g) + 0.0722 * linear(b)
  }
  const ratio = (one, other) => {
    const [light, dark] = [luminance(one), luminance(other)].sort((a, b) => b - a)
    return Math.round(((light + 0.05) / (dark + 0.05)) * 100) / 100
  }
  // The backgrounds from `from` upwards, and the opacity of `faded` and its parents.
  function behind(from, faded) {
    let opacity = 1
    const layers = []
    for (let el = faded; el && el !== from; el = el.parentElement) opacity *= Number(getComputedStyle(el).opacity)
    for (let el = from; el; el = el.parentElement) {
      const style = getComputedStyle(el)
      opacity *= Number(style.opacity)
      const background = rgba(style.backgroundColor)
      if (background.a > 0) layers.push(background)
      if (background.a === 1) break
    }
    const white = { r: 255, g: 255, b: 255, a: 1 }
    return { opacity, colour: layers.reverse().reduce((below, layer) => over(layer, below), white) }
  }
  const shownOver = (colourText, { opacity, colour }) => {
    const colourRgba = rgba(colourText)
    return over({ ...colourRgba, a: colourRgba.a * opacity }, colour)
  }

  if (kind === 'icons') {
    const results = []
    for (const icon of document.querySelectorAll('.v-icon')) {
      if (!icon.getClientRects().length || icon.closest('[disabled], .v-btn--disabled')) continue
      if (getComputedStyle(icon).visibility === 'hidden') continue
      const background = behind(icon.parentElement, icon)
      if (background.opacity === 0) continue
      const shown = shownOver(getComputedStyle(icon).color, background)
      const name = [...icon.classList].find((c) => c.startsWith('mdi-')) ?? icon.className
      results.push({ icon: name, ratio: ratio(shown, background.colour) })
    }
    return results
  }

  // kind 'focus': the ring around the focused control, drawn on the control itself or on
  // the box the framework wraps it in, against what lies around that box.
  // Between the page's last control and its first the focus is on no control (null).
  const focused = document.activeElement
  if (!focused || focused === document.body) return null
  const drawn = (el) => el && Number(getComputedStyle(el).opacity) > 0 &&
    getComputedStyle(el).outlineStyle !== 'none' && parseFloat(getComputedStyle(el).outlineWidth) >= 2
  const ringed = [focused, focused.closest('.v-field'), focused.closest('.v-selection-control')?.querySelector('.v-selection-control__input')]
    .find(drawn)
  const name = focused.getAttribute('aria-label') || focused.labels?.[0]?.textContent.trim() || focused.textContent.trim()
  if (!ringed) return { name, ring: null }
  const around = behind(ringed.parentElement, ringed)
  const ring = shownOver(getComputedStyle(ringed).outlineColor, around)
  return { name, ring: ratio(ring, around.colour) }
}

// The contrast of every icon on the screen with what lies behind it. axe-core leaves icon
// glyphs out (the font draws them from a pseudo-element), so the page works it out. Icons of
// disabled controls and icons not shown (no box, or fully transparent) are left out, as
// WCAG leaves them out.
export const iconContrasts = (page) => page.evaluate(measureInPage, 'icons')

// The focused control's name and the contrast of its focus ring with its surroundings
// (ring: null when it has none of at least 2 px); null when no control has the focus.
export const focusRing = (page) => page.evaluate(measureInPage, 'focus')
