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

// Three bands of two months each, stacked (pixel y grows downwards, the axis is at 100),
// and the total line above them.
function fakeChart(hidden = []) {
  const edges = [[[0, 80], [10, 90]], [[0, 60], [10, 70]], [[0, 30], [10, 50]], [[0, 30], [10, 50]]]
  const metas = edges.map((points, index) => ({
    data: points.map(([x, y]) => ({ x, y })),
    dataset: { options: { backgroundColor: `colour ${index}` } },
    vScale: { getBasePixel: () => 100 },
  }))
  return {
    ctx: recordingContext(),
    chartArea: { left: 0, top: 5, right: 10, bottom: 100 },
    data: { datasets: edges.map((_, index) => ({ band: index < 3 })) },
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
      [['moveTo', 0, 80], ['lineTo', 10, 90], ['lineTo', 10, 100], ['lineTo', 0, 100]]],
    ['a band down to the top edge of the band below, back along it', [], 2,
      [['moveTo', 0, 30], ['lineTo', 10, 50], ['lineTo', 10, 70], ['lineTo', 0, 60]]],
    ['a band over a hidden one down to the nearest shown band', [1], 2,
      [['moveTo', 0, 30], ['lineTo', 10, 50], ['lineTo', 10, 90], ['lineTo', 0, 80]]],
    ['a band over hidden ones only down to the axis', [0, 1], 2,
      [['moveTo', 0, 30], ['lineTo', 10, 50], ['lineTo', 10, 100], ['lineTo', 0, 100]]],
  ])('fills %s, clipped to the chart area, in its own colour', (_, hidden, index, outline) => {
    expect(draw(fakeChart(hidden), index)).toEqual([
      ['save'], ['beginPath'], ['rect', 0, 5, 10, 95], ['clip'],
      ['beginPath'], ...outline, ['closePath'], ['fillStyle', `colour ${index}`], ['fill'], ['restore'],
    ])
  })

  it('leaves the total line and an empty band unfilled', () => {
    expect(draw(fakeChart(), 3)).toEqual([])
    const chart = fakeChart()
    chart.getDatasetMeta(1).data = []
    expect(draw(chart, 1)).toEqual([])
  })
})
