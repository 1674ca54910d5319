import { openPage, startHost } from './e2e/harness.mjs'
const host = await startHost()
const { page, close } = await openPage(host.url)
await page.evaluate(async () => {
  for (let i = 0; i < 100; i++) {
    const total = (500 + ((i * 7919) % 20000)).toFixed(2)
    const rate = ((i * 37) % 2500 / 100).toFixed(2)
    await globalThis.backend.debt.Debt.CreateDebtItem(null, 1, total, '60', '90', rate, `Debt ${i}`, 'Other')
  }
})
await page.reload()
const canvas = page.locator('.plan-chart canvas')
await canvas.waitFor()
const slider = page.locator('.plan-budget-slider [role="slider"]')
await slider.focus()
await page.evaluate(() => {
  const chart = document.querySelector('.plan-chart canvas')
  document.addEventListener('keydown', () => performance.mark('key'), true)
  new MutationObserver(() => performance.mark('drawn')).observe(chart, { attributes: true, attributeFilter: ['data-drawn-for'] })
})
const cdp = await page.context().newCDPSession(page)
const events = []
cdp.on('Tracing.dataCollected', (d) => events.push(...d.value))
const done = new Promise((r) => cdp.once('Tracing.tracingComplete', r))
await cdp.send('Tracing.start', { traceConfig: { includedCategories: ['blink.user_timing', 'devtools.timeline', 'disabled-by-default-devtools.timeline', 'blink', 'cc', 'v8'] }, transferMode: 'ReportEvents' })
for (let step = 1; step <= 30; step++) {
  const before = await canvas.getAttribute('data-drawn-for')
  await page.keyboard.press('ArrowRight')
  await page.waitForFunction((old) => document.querySelector('.plan-chart canvas').dataset.drawnFor !== old, before)
}
await cdp.send('Tracing.end')
await done
// main thread of the renderer: the thread with most RunTask time named CrRendererMain
const names = new Map()
for (const e of events) if (e.name === 'thread_name') names.set(`${e.pid}:${e.tid}`, e.args.name)
const main = [...names.entries()].filter(([, n]) => n === 'CrRendererMain').map(([k]) => k)
const marks = events.filter((e) => e.name === 'key' || e.name === 'drawn').sort((a, b) => a.ts - b.ts)
const intervals = []
for (let i = 0; i < marks.length; i++) if (marks[i].name === 'key' && marks[i + 1]?.name === 'drawn') intervals.push([marks[i].ts, marks[i + 1].ts])
console.log('steps', intervals.length, 'median ms', (intervals.map(([a, b]) => b - a).sort((a, b) => a - b)[intervals.length >> 1] / 1000).toFixed(1))
const inside = (e) => intervals.some(([a, b]) => e.ts >= a && e.ts < b)
const agg = new Map()
for (const e of events) {
  if (!main.includes(`${e.pid}:${e.tid}`) || e.ph !== 'X' || !e.dur || !inside(e)) continue
  const a = agg.get(e.name) || { n: 0, dur: 0 }
  a.n++; a.dur += e.dur; agg.set(e.name, a)
}
// per-step timeline of top-level tasks on the main thread
const mainEvents = events.filter((e) => main.includes(`${e.pid}:${e.tid}`) && e.ph === 'X' && e.dur)
for (const [a, b] of intervals.slice(5, 11)) {
  const tasks = mainEvents.filter((e) => e.name === 'RunTask' && e.ts + e.dur > a && e.ts < b)
  const lines = tasks.filter((t) => t.dur > 1000).map((t) => {
    const kids = mainEvents.filter((e) => e !== t && e.ts >= t.ts && e.ts + e.dur <= t.ts + t.dur && e.dur > 500 && e.name !== 'RunTask')
    const top = kids.sort((x, y) => y.dur - x.dur).slice(0, 3).map((k) => `${k.name}${k.args?.data?.type ? '(' + k.args.data.type + ')' : ''}${k.args?.data?.functionName ? '(' + k.args.data.functionName + ')' : ''} ${(k.dur / 1000).toFixed(1)}`)
    return `  +${((t.ts - a) / 1000).toFixed(1)} ${(t.dur / 1000).toFixed(1)}ms: ${top.join(', ')}`
  })
  console.log(`step ${((b - a) / 1000).toFixed(1)} ms`); console.log(lines.join('\n'))
}
for (const [k, v] of [...agg.entries()].sort((a, b) => b[1].dur - a[1].dur).slice(0, 30)) console.log((v.dur / 1000 / intervals.length).toFixed(1).padStart(7), String(v.n).padStart(6), k)
await close(); await host.stop()
