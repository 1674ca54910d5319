// The page's bridge calls on load do not grow with the list, and a bridge that refuses calls
// "busy" loses none of the user's changes: a debt added then is stored once, and "This month"
// still shows every payment of the month.
import { after, before, test } from 'node:test'
import assert from 'node:assert/strict'
import { appMounted, launchBrowser, openPage, startHost } from './harness.mjs'

let browser

before(async () => {
  browser = await launchBrowser()
})

after(async () => {
  await browser?.close()
})

// Every call message the page sends goes out as one frame on the bridge's socket.
const countCalls = () => {
  globalThis.bridgeFrames = 0
  const send = WebSocket.prototype.send
  WebSocket.prototype.send = function (frame) {
    globalThis.bridgeFrames++
    return send.call(this, frame)
  }
}

const today = () => {
  const now = new Date()
  return `${now.getFullYear()}-${String(now.getMonth() + 1).padStart(2, '0')}-${String(now.getDate()).padStart(2, '0')}`
}

// `count` debts, each due this month; every `paidEvery`-th gets a payment today.
async function seed(page, count, paidEvery) {
  await page.evaluate(async ({ count, paidEvery, on }) => {
    // These calls go to the bridge itself, beside the page's own: on a small bridge they too
    // may be refused "busy" while the page loads, and are sent again.
    const untilTaken = async (call) => {
      for (let tries = 1; ; tries++) {
        try {
          return await call()
        } catch (reason) {
          if (reason !== 'busy' || tries === 500) throw reason
          await new Promise((resolve) => setTimeout(resolve, 20))
        }
      }
    }
    const { Debt } = globalThis.backend.debt
    for (let i = 1; i <= count; i++) {
      await untilTaken(() =>
        Debt.CreateDebtItem(null, 1 + (i % 28), String(1000 + i), '20', '40', String(i % 20), `Debt ${i}`, 'Other'))
    }
    const stored = await untilTaken(() => Debt.RetrieveDebts())
    for (const [at, debt] of stored.entries()) {
      if (at % paidEvery === 0) await untilTaken(() => globalThis.backend.ledger.Payments.Record(debt.id, '5', on))
    }
  }, { count, paidEvery, on: today() })
}

// Once "This month" has a row for each debt and its paid rows, and no call has gone out for a
// while: the calls the load made.
async function loadCalls(page, rows, paid) {
  await page.reload()
  await appMounted(page)
  await page.waitForFunction(({ rows, paid }) =>
    document.querySelectorAll('.this-month-record').length === rows &&
    document.querySelectorAll('.this-month-paid').length === paid, { rows, paid }, { timeout: 120_000 })
  let last = -1
  for (;;) {
    const now = await page.evaluate(() => globalThis.bridgeFrames)
    if (now === last) return now
    last = now
    await page.waitForTimeout(1500)
  }
}

test('the page makes as many bridge calls on load with 1,000 debts as with 10', async () => {
  const counts = []
  for (const count of [10, 1000]) {
    const host = await startHost()
    const session = await openPage(host.url, { browser, initScript: countCalls })
    try {
      await seed(session.page, count, 5)
      counts.push(await loadCalls(session.page, count, count / 5))
    } finally {
      await session.close()
      await host.stop()
    }
  }
  assert.equal(counts[1], counts[0], `calls on load: ${counts.join(' and ')}`)
  assert.ok(counts[0] > 0)
})

test('with a bridge that refuses calls "busy", a debt added is stored once and every paid row shows', async () => {
  // One worker and one waiting call: the page's first calls on load come at once, and most
  // of them are refused.
  const host = await startHost({ args: ['--bridge-workers', '1', '--bridge-waiting', '1'] })
  const session = await openPage(host.url, { browser })
  const { page } = session
  try {
    await seed(page, 100, 4)
    await page.reload()
    await appMounted(page)
    await page.getByRole('button', { name: 'Add debt' }).click()
    await page.getByLabel('Debt Name').fill('Gym')
    await page.getByLabel('Total Amount').fill('90')
    // Reads that crowd the bridge as the debt is saved.
    await page.evaluate(() => {
      globalThis.crowd = Promise.allSettled(Array.from({ length: 40 }, () => globalThis.backend.ledger.Payments.Progress()))
    })
    await page.locator('.v-overlay__content').getByRole('button', { name: 'Save' }).click()
    const refused = await page.evaluate(async () =>
      (await globalThis.crowd).filter((outcome) => outcome.status === 'rejected' && outcome.reason === 'busy').length)
    assert.ok(refused > 0, 'the crowding reads were refused "busy"')
    // The new debt, with no payments set, has nothing to pay this month: the rows are the 100.
    await page.waitForFunction(() => document.querySelector('.total-debt')?.textContent.includes('$105,015.00'), null,
      { timeout: 60_000 })
    const counts = () => page.evaluate(() => [document.querySelectorAll('.this-month-record').length,
      document.querySelectorAll('.this-month-paid').length])
    await page.waitForFunction(() => document.querySelectorAll('.this-month-paid').length === 25, null, { timeout: 60_000 })
      .catch(async (error) => { throw new Error(`rows and paid rows: ${await counts()}: ${error}`) })
    assert.deepEqual(await counts(), [100, 25])
    const stored = await page.evaluate(() => globalThis.backend.debt.Debt.RetrieveDebts())
    assert.equal(stored.filter((debt) => debt.name === 'Gym').length, 1)
    assert.match(host.stderr(), /bridge: busy/)
  } finally {
    await session.close()
    await host.stop()
  }
})
