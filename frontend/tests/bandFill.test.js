import { describe, expect, it } from 'vitest'
import { bandFill } from '../src/helpers/bandFill'

// A canvas context that writes down the calls that draw.
function recordingContext() {
  const calls = []
  const record = (name) => (...args) => calls.push([name, ...args])
  const ctx = { calls }
  for (const name of ['save', 'restore', 'beginPath', 'rect', 'clip', 'moveTo', 'lineTo', 'closePath', 'fill']) {
    ctx[name] = record(name)
  }
  Object.defineProperty(ctx, 'fillStyle', { set: (colour) => calls.push(['fillStyle', colour]) })
  return ctx
}

// Three debts over three months, stacked; the second is paid off in the second month, so its
// third point is skipped. The y axis puts a value v at pixel 100 - v, months at 0, 10 and 20;
// the total's line is the fourth dataset.
function fakeChart(hidden = []) {
  const edges = [[20, 10, 5], [40, 10, 5], [70, 50, 35]]
  const scale = { getBasePixel: () => 100, getPixelForValue: (value) => 100 - value }
  const metas = [...edges, [70, 50, 35]].map((edge, index) => ({
    data: edge.map((value, at) => ({ x: 10 * at, y: scale.getPixelForValue(value), skip: index === 1 && at === 2 })),
    dataset: { options: { backgroundColor: `colour ${index}` } },
    vScale: scale,
  }))
  return {
    ctx: recordingContext(),
    chartArea: { left: 0, top: 5, right: 20, bottom: 100 },
    data: { datasets: [...edges.map((band) => ({ band })), {}] },
    isDatasetVisible: (index) => !hidden.includes(index),
    getDatasetMeta: (index) => metas[index],
  }
}

const draw = (chart, index) => {
  bandFill.beforeDatasetDraw(chart, { index, meta: chart.getDatasetMeta(index) })
  return chart.ctx.calls
}

describe('bandFill', () => {
  it.each([
    ['the lowest band down to the axis', [], 0,
      [['moveTo', 0, 80], ['lineTo', 10, 90], ['lineTo', 20, 95], ['lineTo', 20, 100], ['lineTo', 10, 100],
        ['lineTo', 0, 100]]],
    ['a band down to the top edge of the band below, back along it', [], 2,
      [['moveTo', 0, 30], ['lineTo', 10, 50], ['lineTo', 20, 65], ['lineTo', 20, 95], ['lineTo', 10, 90],
        ['lineTo', 0, 60]]],
    ['a paid-off band up to the month it is paid off only', [], 1,
      [['moveTo', 0, 60], ['lineTo', 10, 90], ['lineTo', 10, 90], ['lineTo', 0, 80]]],
    ['a band over a hidden one down to the nearest shown band', [1], 2,
      [['moveTo', 0, 30], ['lineTo', 10, 50], ['lineTo', 20, 65], ['lineTo', 20, 95], ['lineTo', 10, 90],
        ['lineTo', 0, 80]]],
    ['a band over hidden ones only down to the axis', [0, 1], 2,
      [['moveTo', 0, 30], ['lineTo', 10, 50], ['lineTo', 20, 65], ['lineTo', 20, 100], ['lineTo', 10, 100],
        ['lineTo', 0, 100]]],
  ])('fills %s, clipped to the chart area, in its own colour', (_, hidden, index, outline) => {
    expect(draw(fakeChart(hidden), index)).toEqual([
      ['save'], ['beginPath'], ['rect', 0, 5, 20, 95], ['clip'],
      ['beginPath'], ...outline, ['closePath'], ['fillStyle', `colour ${index}`], ['fill'], ['restore'],
    ])
  })

  it('leaves the total line and a band with no points unfilled', () => {
    expect(draw(fakeChart(), 3)).toEqual([])
    const chart = fakeChart()
    chart.getDatasetMeta(1).data = []
    expect(draw(chart, 1)).toEqual([])
  })
})
