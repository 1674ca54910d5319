import { describe, expect, it } from 'vitest'
import { debtBands } from '../src/helpers/debtBands'

// A canvas context that writes down the calls that draw.
function recordingContext() {
  const calls = []
  const record = (name) => (...args) => calls.push([name, ...args])
  const ctx = { calls }
  for (const name of ['save', 'restore', 'beginPath', 'rect', 'clip', 'moveTo', 'lineTo', 'closePath', 'fill', 'stroke']) {
    ctx[name] = record(name)
  }
  for (const name of ['fillStyle', 'strokeStyle', 'lineWidth']) {
    Object.defineProperty(ctx, name, { set: (value) => calls.push([name, value]) })
  }
  return ctx
}

// Three debts over three months, stacked; the second is paid off in the second month (it owes
// in two). The y axis puts a value v at pixel 100 - v, the months at 0, 10 and 20.
function fakeChart() {
  return {
    ctx: recordingContext(),
    chartArea: { left: 0, top: 5, right: 20, bottom: 100 },
    scales: {
      x: { getPixelForValue: (at) => 10 * at },
      y: { getBasePixel: () => 100, getPixelForValue: (value) => 100 - value },
    },
  }
}
const band = (name, edge, end, hidden = false) => ({ fill: `fill ${name}`, line: `line ${name}`, edge, end, hidden })

// The calls drawing one band: its outline filled, then its top edge as a line.
function drawn(name, top, back) {
  const along = top.map(([x, y], at) => [at ? 'lineTo' : 'moveTo', x, y])
  return [
    ['beginPath'], ...along, ...back.map(([x, y]) => ['lineTo', x, y]), ['closePath'], ['fillStyle', `fill ${name}`],
    ['fill'], ['beginPath'], ...along, ['lineWidth', 1], ['strokeStyle', `line ${name}`], ['stroke'],
  ]
}
const clipped = (calls) => [['save'], ['beginPath'], ['rect', 0, 5, 20, 95], ['clip'], ...calls, ['restore']]

function draw(bands) {
  const chart = fakeChart()
  debtBands(() => bands).beforeDatasetsDraw(chart)
  return chart.ctx.calls
}

describe('debtBands', () => {
  it('fills each band down to the one below, the lowest to the axis, the upper ones first, clipped to the chart', () => {
    const bands = [band('a', [20, 10, 5], 3), band('b', [40, 10, 5], 2), band('c', [70, 50, 35], 3)]
    expect(draw(bands)).toEqual(clipped([
      ...drawn('c', [[0, 30], [10, 50], [20, 65]], [[20, 95], [10, 90], [0, 60]]),
      // Paid off in the second month: drawn up to it only.
      ...drawn('b', [[0, 60], [10, 90]], [[10, 90], [0, 80]]),
      ...drawn('a', [[0, 80], [10, 90], [20, 95]], [[20, 100], [10, 100], [0, 100]]),
    ]))
  })

  it.each([
    ['the nearest shown band', [1], [[20, 95], [10, 90], [0, 80]]],
    ['the axis when all below are hidden', [0, 1], [[20, 100], [10, 100], [0, 100]]],
  ])('fills a band over hidden ones down to %s, and draws no hidden band', (_, hidden, back) => {
    const bands = [band('a', [20, 10, 5], 3), band('b', [40, 10, 5], 2), band('c', [70, 50, 35], 3)]
    hidden.forEach((at) => { bands[at].hidden = true })
    const calls = draw(bands)
    expect(calls.slice(4, 4 + drawn('c', [[0, 0], [0, 0], [0, 0]], back).length))
      .toEqual(drawn('c', [[0, 30], [10, 50], [20, 65]], back))
    expect(calls.filter(([name]) => name === 'fill')).toHaveLength(3 - hidden.length)
  })

  it('draws nothing for a band that owes in no month, nor when every band is hidden', () => {
    expect(draw([band('a', [0, 0], 0), band('b', [10, 5], 2)])).toEqual(clipped(drawn('b', [[0, 90], [10, 95]],
      [[10, 100], [0, 100]])))
    expect(draw([band('a', [20, 10], 2, true)])).toEqual([])
    expect(draw([])).toEqual([])
  })
})
