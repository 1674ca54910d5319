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
const cdp = await page.context().newCDPSession(page)
await cdp.send('Profiler.enable')
await cdp.send('Profiler.setSamplingInterval', { interval: 200 })
await cdp.send('Profiler.start')
for (let step = 1; step <= 40; step++) {
  const before = await canvas.getAttribute('data-drawn-for')
  await page.keyboard.press('ArrowRight')
  await page.waitForFunction((old) => document.querySelector('.plan-chart canvas').dataset.drawnFor !== old, before)
}
const { profile } = await cdp.send('Profiler.stop')
const byId = new Map(profile.nodes.map((n) => [n.id, n]))
const self = new Map()
const dt = profile.timeDeltas
for (let i = 0; i < profile.samples.length; i++) {
  const n = byId.get(profile.samples[i]); const f = n.callFrame
  const key = `${f.functionName || '(anon)'} ${f.url.split('/').pop()}:${f.lineNumber}`
  self.set(key, (self.get(key) || 0) + (dt[i] || 0))
}
const parent = new Map(); for (const n of profile.nodes) for (const c of n.children || []) parent.set(c, n.id)
const stacks = new Map()
for (let i = 0; i < profile.samples.length; i++) { let n = byId.get(profile.samples[i]); if (!['getStyleProperties', 'getBoundingClientRect', 'traverse', 'setElementText', 'pick'].includes(n.callFrame.functionName)) continue
  const chain = []; let id = n.id; for (let k = 0; k < 9 && id; k++) { const m = byId.get(id); chain.push(m.callFrame.functionName + ':' + m.callFrame.lineNumber); id = parent.get(id) }
  const key = chain.join(' < '); stacks.set(key, (stacks.get(key) || 0) + (dt[i] || 0)) }
for (const [k, v] of [...stacks.entries()].sort((a, b) => b[1] - a[1]).slice(0, 12)) console.log((v / 1000).toFixed(1), k)
const total = [...self.values()].reduce((a, b) => a + b, 0)
console.log('total ms', (total / 1000).toFixed(0))
const byFile = new Map(); for (let i = 0; i < profile.samples.length; i++) { const f = byId.get(profile.samples[i]).callFrame; const k = f.url ? f.url.split('/').pop().split('-')[0] : f.functionName; byFile.set(k, (byFile.get(k) || 0) + (dt[i] || 0)) }
for (const [k, v] of [...byFile.entries()].sort((a, b) => b[1] - a[1]).slice(0, 12)) console.log('file', (v / 1000 / 40).toFixed(1), k)
for (const [k, v] of [...self.entries()].sort((a, b) => b[1] - a[1]).slice(0, 40)) console.log((v / 1000).toFixed(1).padStart(8), k)
await close(); await host.stop()
