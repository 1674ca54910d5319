// Page benchmark (run by hand, not by CTest): with 100 debts stored, how long from a budget
// slider step (an arrow key on the slider) until the plan chart has been redrawn, measured
// inside the page from the key event to the chart marking its canvas with the new budget
// (drawn), and on to the end of the next frame, the one that puts the new drawing on the
// screen (shown). Each step waits for the one before it to be shown. The host runs it twice in
// turn, side by side: once with terms in the planner on all 100 debts (a percent-of-balance
// minimum, and an intro rate on most) and once without, with the same budget.
//   cd frontend && [TALLOWIN_DEVHOST_BASELINE=<an older build of the host>] \
//     TALLOWIN_DEVHOST=../build/tallowin-devhost node ../bench/page/plan_slider.mjs [steps] [rounds]
// With a baseline (which runs without terms, as older hosts know none), it runs in turn with
// them. Every run is `rounds` rounds of `steps` steps each (default 3 rounds), in the same
// browser, and the figures are given over all rounds of each.
//
// With TALLOWIN_BENCH_INPUT_DEFERRAL=off one more run, in a second browser, tells where a
// step's time goes: Chromium holds every task that comes after a key (timers, messages, the
// bridge's socket frames) until it has drawn the next frame, so the plan's answer waits for
// that frame. That browser is started without it (its DeferRendererTasksAfterInput feature
// off), which no user's browser is: a figure for the diagnosis, not the one to meet.
import { launchBrowser, openPage, startHost } from '../../frontend/e2e/harness.mjs'

const steps = Number(process.argv[2] ?? 60)
const rounds = Number(process.argv[3] ?? 3)
const withoutDeferral = process.env.TALLOWIN_BENCH_INPUT_DEFERRAL === 'off'
const hosts = [
  ['baseline', process.env.TALLOWIN_DEVHOST_BASELINE, false],
  ['current without terms', process.env.TALLOWIN_DEVHOST, false],
  ['current, terms on every debt', process.env.TALLOWIN_DEVHOST, true],
  ...(withoutDeferral ? [['current, terms on every debt, tasks not held after input', process.env.TALLOWIN_DEVHOST, true, 'undeferred']] : []),
].filter(([, exe]) => exe)

// One round: a fresh host with 100 debts (with terms or not), `steps` slider steps. Gives
// each step's time and each Plan call's time.
async function round(browser, withTerms) {
  const host = await startHost()
  const { page, close } = await openPage(host.url, { browser })
  try {
    await page.evaluate(async (withTerms) => {
      for (let i = 0; i < 100; i++) {
        const total = (500 + ((i * 7919) % 20000)).toFixed(2)
        const rate = ((i * 37) % 2500 / 100).toFixed(2)
        await globalThis.backend.debt.Debt.CreateDebtItem(null, 1, total, '60', '90', rate, `Debt ${i}`, 'Other')
      }
      // Every debt gets terms: "1% or $20" (plus interest on every third), and 0% for 6 to 18
      // months on three debts of four (deferred on every other one).
      const stored = await globalThis.backend.debt.Debt.RetrieveDebts()
      const terms = {}
      stored.forEach((bill, i) => {
        terms[bill.id] = { minimum: { percent: '1', floor: '20', plusInterest: i % 3 === 0 } }
        if (i % 4) terms[bill.id].intro = { rate: '0', months: 6 + (i % 13), deferred: i % 2 === 0 }
      })
      // The actual payments (9,000.00) do not cover those minimums (about 11,000.00 in the
      // first month): both runs take a budget that does, within both sliders' range.
      await globalThis.backend.plan.Planner.SaveChoices(JSON.stringify({ terms: withTerms ? terms : {}, budget: '15000.00' }))
    }, withTerms)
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
      JSON.parse(await globalThis.backend.plan.Planner.Plan(JSON.stringify({
        ...JSON.parse(await globalThis.backend.plan.Planner.ReadChoices()), strategy: 'avalanche', order: [],
      }))).schedule.length)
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
const undeferred = withoutDeferral
  ? await launchBrowser({ args: ['--disable-features=DeferRendererTasksAfterInput'] })
  : null
const results = new Map(hosts.map(([name]) => [name, { times: [], shownTimes: [], calls: [], months: 0 }]))
try {
  for (let r = 0; r < rounds; r++) {
    for (const [name, exe, withTerms, which] of r % 2 ? [...hosts].reverse() : hosts) {
      process.env.TALLOWIN_DEVHOST = exe
      const { times, shownTimes, calls, months } = await round(which ? undeferred : browser, withTerms)
      const result = results.get(name)
      result.times.push(...times)
      result.shownTimes.push(...shownTimes)
      result.calls.push(...calls)
      result.months = months
    }
  }
} finally {
  await browser.close()
  await undeferred?.close()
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
