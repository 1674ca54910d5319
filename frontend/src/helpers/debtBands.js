// A Chart.js plugin that draws the plan chart's stacked debt bands, all of them in one pass
// under the chart's lines, from the stack the chart component works out.
//
// The debts are no datasets of the chart: for a hundred debts Chart.js resolved every
// dataset's options and updated every one of its points on each new plan (each budget slider
// step), which cost most of a step. Here a band is its top edge in every month (values of the
// y axis), `end` the months it owes (its band is empty after the month it is paid off), its
// colours, and whether it is hidden (its legend entry clicked). Each shown band is filled down
// to the top edge of the nearest shown band below it, or to the axis, and its top edge drawn
// as a line; the upper bands first, so a lower band's line is drawn over the fill above it.
//
// `bands()` answers the bands, lowest first; the months are the x axis' indices.
export function debtBands(bands) {
  return {
    id: 'debtBands',
    beforeDatasetsDraw(chart) {
      const shown = bands().filter((band) => !band.hidden)
      if (!shown.length) return
      const { ctx, chartArea: area, scales } = chart
      const months = shown[0].edge.length
      const xs = Array.from({ length: months }, (_, at) => scales.x.getPixelForValue(at))
      const tops = shown.map((band) => band.edge.map((value) => scales.y.getPixelForValue(value)))
      const axis = scales.y.getBasePixel()
      ctx.save()
      ctx.beginPath()
      ctx.rect(area.left, area.top, area.right - area.left, area.bottom - area.top)
      ctx.clip()
      for (let i = shown.length - 1; i >= 0; i--) {
        const { end, fill, line } = shown[i]
        if (!end) continue
        const top = tops[i]
        const lower = i > 0 ? tops[i - 1] : null
        ctx.beginPath()
        ctx.moveTo(xs[0], top[0])
        for (let at = 1; at < end; at++) ctx.lineTo(xs[at], top[at])
        for (let at = end - 1; at >= 0; at--) ctx.lineTo(xs[at], lower ? lower[at] : axis)
        ctx.closePath()
        ctx.fillStyle = fill
        ctx.fill()
        ctx.beginPath()
        ctx.moveTo(xs[0], top[0])
        for (let at = 1; at < end; at++) ctx.lineTo(xs[at], top[at])
        ctx.lineWidth = 1
        ctx.strokeStyle = line
        ctx.stroke()
      }
      ctx.restore()
    },
  }
}
