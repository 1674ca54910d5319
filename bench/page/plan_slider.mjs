// Page benchmark (run by hand, not by CTest): with 100 debts stored, how long from a budget
// slider step (an arrow key on the slider) until the plan chart has been redrawn, measured
// inside the page from the key event to the chart marking its canvas with the new budget
// (drawn), and on to the end of the next frame, the one that puts the new drawing on the
// screen (shown). Each step waits for the one before it to be shown.
//   cd frontend && [TALLOWIN_DEVHOST_BASELINE=<an older build of the host>] \
//     TALLOWIN_DEVHOST=../build/tallowin-devhost node ../bench/page/plan_slider.mjs [steps] [rounds]
// With a baseline, both hosts run in turn, in the same browser, for `rounds` rounds of `steps`
// steps each (default 3 rounds), and the figures are given over all rounds of each.
import { launchBrowser, openPage, startHost } from '../../frontend/e2e/harness.mjs'

const steps = Number(process.argv[2] ?? 60)
const rounds = Number(process.argv[3] ?? (process.env.TALLOWIN_DEVHOST_BASELINE ? 3 : 1))
const hosts = [['baseline', process.env.TALLOWIN_DEVHOST_BASELINE], ['current', process.env.TALLOWIN_DEVHOST]]
  .filter(([, exe]) => exe)

// One round: a fresh host with 100 debts, `steps` slider steps. Gives each step's time and
// each Plan call's time.
async function round(browser) {
  const host = await startHost()
  const { page, close } = await openPage(host.url, { browser })
  try {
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
    await page.evaluate(() => {
      const chart = document.querySelector('.plan-chart canvas')
      globalThis.slideTimes = []
      globalThis.shownTimes = []
      globalThis.callTimes = []
      const planner = globalThis.backend.plan.Planner
      const plan = planner.Plan
      planner.Plan = async (request) => {
        const start = performance.now()
        const answer = await plan(request)
        globalThis.callTimes.push(performance.now() - start)
        return answer
      }
      document.addEventListener('keydown', () => { globalThis.keyAt = performance.now() }, true)
      // A frame's rendering follows its animation frame callbacks: a message posted from one
      // is taken once that frame's work is done.
      const shown = (keyAt) => requestAnimationFrame(() => {
        const channel = new MessageChannel()
        channel.port1.onmessage = () => globalThis.shownTimes.push(performance.now() - keyAt)
        channel.port2.postMessage(null)
      })
      new MutationObserver(() => {
        globalThis.slideTimes.push(performance.now() - globalThis.keyAt)
        shown(globalThis.keyAt)
      }).observe(chart, { attributes: true, attributeFilter: ['data-drawn-for'] })
    })
    const slider = page.locator('.plan-budget-slider [role="slider"]')
    await slider.focus()
    for (let step = 1; step <= steps; step++) {
      const before = await canvas.getAttribute('data-drawn-for')
      await page.keyboard.press('ArrowRight')
      await page.waitForFunction((old) => document.querySelector('.plan-chart canvas').dataset.drawnFor !== old, before)
      await page.waitForFunction((count) => globalThis.shownTimes.length >= count, step)
    }
    const months = await page.evaluate(async () =>
      JSON.parse(await globalThis.backend.plan.Planner.Plan('{}')).schedule.length)
    return {
      times: await page.evaluate(() => globalThis.slideTimes),
      shownTimes: await page.evaluate(() => globalThis.shownTimes),
      calls: await page.evaluate(() => globalThis.callTimes),
      months,
    }
  } finally {
    await close()
    await host.stop()
  }
}

const percentile = (list, share) => list[Math.min(list.length - 1, Math.ceil(share * list.length) - 1)].toFixed(1)
const browser = await launchBrowser()
const results = new Map(hosts.map(([name]) => [name, { times: [], shownTimes: [], calls: [], months: 0 }]))
try {
  for (let r = 0; r < rounds; r++) {
    for (const [name, exe] of r % 2 ? [...hosts].reverse() : hosts) {
      process.env.TALLOWIN_DEVHOST = exe
      const { times, shownTimes, calls, months } = await round(browser)
      const result = results.get(name)
      result.times.push(...times)
      result.shownTimes.push(...shownTimes)
      result.calls.push(...calls)
      result.months = months
    }
  }
} finally {
  await browser.close()
}
const figures = (list) => {
  list.sort((a, b) => a - b)
  return `median ${percentile(list, 0.5)} ms, p95 ${percentile(list, 0.95)} ms, max ${percentile(list, 1)} ms`
}
for (const [name, { times, shownTimes, calls, months }] of results) {
  console.log(`${name}: ${times.length} slider steps, 100 debts, ${months} months:\n` +
    `  key to chart drawn: ${figures(times)}\n` +
    `  key to the frame showing it: ${figures(shownTimes)}\n` +
    `  the Plan call (native plan, bridge, socket): ${figures(calls)}`)
}
