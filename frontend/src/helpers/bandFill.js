// A Chart.js plugin for the plan chart's stacked bands.

// Fills each debt's band (a dataset marked `band`) down to the top edge of the nearest shown
// band below it, or to the axis, as one path: along its own points, back along the other's.
// Chart.js's filler draws the same, but first works out where the two lines cross, which
// stacked edges never do; for a hundred debts that search cost most of a redraw.
export const bandFill = {
  id: 'bandFill',
  beforeDatasetDraw(chart, { index, meta }) {
    if (!chart.data.datasets[index].band || !meta.data.length) return
    let below = index - 1
    while (below >= 0 && !chart.isDatasetVisible(below)) below--
    const { ctx, chartArea: area } = chart
    const top = meta.data
    ctx.save()
    ctx.beginPath()
    ctx.rect(area.left, area.top, area.right - area.left, area.bottom - area.top)
    ctx.clip()
    ctx.beginPath()
    ctx.moveTo(top[0].x, top[0].y)
    for (let at = 1; at < top.length; at++) ctx.lineTo(top[at].x, top[at].y)
    if (below >= 0) {
      const bottom = chart.getDatasetMeta(below).data
      for (let at = bottom.length - 1; at >= 0; at--) ctx.lineTo(bottom[at].x, bottom[at].y)
    } else {
      const axis = meta.vScale.getBasePixel()
      ctx.lineTo(top[top.length - 1].x, axis)
      ctx.lineTo(top[0].x, axis)
    }
    ctx.closePath()
    ctx.fillStyle = meta.dataset.options.backgroundColor
    ctx.fill()
    ctx.restore()
  },
}
