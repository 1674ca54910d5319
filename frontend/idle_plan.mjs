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
const r = await page.evaluate(async () => {
  const out = { call: [], parse: [] }
  for (let i = 0; i < 30; i++) {
    const t = performance.now()
    const text = await backend.plan.Planner.Plan(JSON.stringify({ strategy: 'avalanche', budget: String(9000 + i) + '.00', schedule: 'balances' }))
    const t2 = performance.now()
    JSON.parse(text)
    out.call.push(t2 - t); out.parse.push(performance.now() - t2); out.size = text.length
  }
  const med = (l) => l.sort((a, b) => a - b)[l.length >> 1].toFixed(1)
  return { call: med(out.call), parse: med(out.parse), size: out.size }
})
console.log(r)
await close(); await host.stop()
