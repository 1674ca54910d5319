// Runs axe-core's standard rules inside a page and reports what it finds.
import { createRequire } from 'node:module'
import { readFile } from 'node:fs/promises'

const require = createRequire(import.meta.url)
const axeSource = readFile(require.resolve('axe-core/axe.min.js'), 'utf8')

// Every violation of the page as it is now, within `include` (a CSS selector) when given.
export async function auditPage(page, { include } = {}) {
  if (!(await page.evaluate(() => 'axe' in globalThis))) {
    await page.addScriptTag({ content: await axeSource })
  }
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

// The contrast of every icon on the screen with what lies behind it. axe-core leaves icon
// glyphs out (they are drawn by the font from a pseudo-element), so the page works it out:
// the icon's colour, faded by its own and its parents' opacity, over the backgrounds of its
// parents blended from the first opaque one upwards. Icons of disabled controls and icons
// that are not shown (no box, or fully transparent) are left out, as WCAG leaves them out.
export function iconContrasts(page) {
  return page.evaluate(() => {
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
    const results = []
    for (const icon of document.querySelectorAll('.v-icon')) {
      if (!icon.getClientRects().length || icon.closest('[disabled], .v-btn--disabled')) continue
      if (getComputedStyle(icon).visibility === 'hidden') continue
      let opacity = 1
      const layers = []
      for (let el = icon; el; el = el.parentElement) {
        const style = getComputedStyle(el)
        opacity *= Number(style.opacity)
        const background = rgba(style.backgroundColor)
        if (el !== icon && background.a > 0) {
          layers.push(background)
          if (background.a === 1) break
        }
      }
      if (opacity === 0) continue
      const behind = layers.reverse().reduce((below, layer) => over(layer, below), { r: 255, g: 255, b: 255, a: 1 })
      const colour = rgba(getComputedStyle(icon).color)
      const shown = over({ ...colour, a: colour.a * opacity }, behind)
      const [light, dark] = [luminance(shown), luminance(behind)].sort((a, b) => b - a)
      const name = [...icon.classList].find((c) => c.startsWith('mdi-')) ?? icon.className
      results.push({ icon: name, ratio: Math.round(((light + 0.05) / (dark + 0.05)) * 100) / 100 })
    }
    return results
  })
}
