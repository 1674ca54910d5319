// A Chart.js plugin for the plan chart's stacked bands.

// Fills each debt's band down to the top edge of the nearest shown band below it, or to the
// axis, as one path: along its own points, back along the other's. A band's dataset carries,
// as `band`, its top edge in every month (values of the y axis); its points stop in the month
// the debt is paid off (the points after are skipped), and so does the fill, for the band is
// empty from then on. Chart.js's filler draws the same, but first works out where the two
// lines cross, which stacked edges never do; for a hundred debts that search cost about a
// third of a redraw.
export const bandFill = {
  id: 'bandFill',
  beforeDatasetDraw(chart, { index, meta }) {
    const { datasets } = chart.data
    if (!datasets[index].band) return
    const points = meta.data
    let end = 0
    while (end < points.length && !points[end].skip) end++
    if (!end) return
    let below = index - 1
    while (below >= 0 && !(datasets[below].band && chart.isDatasetVisible(below))) below--
    const lower = below >= 0 ? datasets[below].band : null
    const scale = meta.vScale
    const axis = scale.getBasePixel()
    const { ctx, chartArea: area } = chart
    ctx.save()
    ctx.beginPath()
    ctx.rect(area.left, area.top, area.right - area.left, area.bottom - area.top)
    ctx.clip()
    ctx.beginPath()
    ctx.moveTo(points[0].x, points[0].y)
    for (let at = 1; at < end; at++) ctx.lineTo(points[at].x, points[at].y)
    for (let at = end - 1; at >= 0; at--) ctx.lineTo(points[at].x, lower ? scale.getPixelForValue(lower[at]) : axis)
    ctx.closePath()
    ctx.fillStyle = meta.dataset.options.backgroundColor
    ctx.fill()
    ctx.restore()
  },
}
