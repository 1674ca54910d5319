// The plan kept and followed through the real native planner and ledger: keep the plan shown,
// record payments, and the Progress panel's sentence and bars follow; keeping another asks
// first; the strategies table's row for a run that never pays off; the totals' line on
// interest only when the counts differ.
import { after, before, test } from 'node:test'
import assert from 'node:assert/strict'
import { rm } from 'node:fs/promises'
import { appMounted, launchBrowser, makeTempHome, openPage, pageErrorTexts, startHost } from './harness.mjs'

let home
let host
let browser
let session

// Two debts at 0%, paid at their minimums: after this month's payments the plan owes
// 900 + 450, and the ledger owes 1,500 until a payment is recorded.
before(async () => {
  home = await makeTempHome()
  host = await startHost({ home })
  browser = await launchBrowser()
  session = await openPage(host.url, { browser })
  await session.page.evaluate(async () => {
    const { Debt } = globalThis.backend.debt
    await Debt.CreateDebtItem(null, 1, '1000', '100', '100', '0', 'Visa', 'Credit Card')
    await Debt.CreateDebtItem(null, 9, '500', '50', '50', '0', 'Car', 'Car Loan')
  })
})

after(async () => {
  assert.deepEqual(pageErrorTexts(session?.pageErrors ?? []), [])
  await session?.close()
  await browser?.close()
  await host?.stop()
  await rm(home, { recursive: true, force: true })
})

const monthNames = ['January', 'February', 'March', 'April', 'May', 'June', 'July', 'August', 'September',
  'October', 'November', 'December']
const now = new Date()
const todayText = `${now.getFullYear()}-${String(now.getMonth() + 1).padStart(2, '0')}-${String(now.getDate()).padStart(2, '0')}`
const keptOn = `${now.getDate()} ${monthNames[now.getMonth()]} ${now.getFullYear()}`

const sentence = (page) => page.locator('.progress-sentence')
const waitForSentence = (page, text) => sentence(page).filter({ hasText: text }).waitFor()
const waitForThisMonth = (page, text) => page.locator('.progress-this-month').filter({ hasText: text }).waitFor()

test('a kept plan shows its progress, and the sentence and bars follow the payments recorded', async () => {
  const { page } = session
  await page.reload()
  await appMounted(page)
  await page.locator('.plan-summary').waitFor()
  assert.equal(await page.locator('.plan-progress').count(), 0)
  await page.getByRole('button', { name: 'Keep this plan' }).click()
  // Kept today: no month of it has run through yet, and this month's payments are to record.
  await waitForSentence(page, `On track: the plan you kept on ${keptOn} starts this month.`)
  await waitForThisMonth(page, 'This month: 0 of 2 payments recorded, $0.00 of $150.00.')
  assert.equal(await page.getByRole('progressbar', { name: 'Visa: 0.0% paid off' }).count(), 1)

  // Visa's payment, then Car's: the line under the sentence counts them.
  await page.evaluate(async (on) => globalThis.backend.ledger.Payments.Record(1, '100', on), todayText)
  await page.reload()
  await appMounted(page)
  await waitForThisMonth(page, 'This month: 1 of 2 payments recorded, $100.00 of $150.00.')
  await waitForSentence(page, `On track: the plan you kept on ${keptOn} starts this month.`)
  await page.getByRole('progressbar', { name: 'Visa: 10.0% paid off' }).waitFor()
  // Recorded from the page: the panel follows without a reload.
  await page.getByRole('button', { name: 'Record payment for Car' }).click()
  const dialog = page.getByRole('dialog', { name: 'Record payment: Car' })
  await dialog.getByLabel('Amount').fill('80')
  await dialog.getByRole('button', { name: 'Save' }).click()
  await dialog.waitFor({ state: 'hidden' })
  await waitForThisMonth(page, 'This month: 2 of 2 payments recorded, $180.00 of $150.00.')
  await page.getByRole('progressbar', { name: 'Car: 16.0% paid off' }).waitFor()
  const figures = await page.locator('.progress-debt-figures').allInnerTexts()
  assert.deepEqual(figures, [
    '10.0% paid off; Owed $900.00; the kept plan expected $900.00 by now',
    '16.0% paid off; Owed $420.00; the kept plan expected $450.00 by now',
  ])

  // The chart's table view.
  await page.getByRole('checkbox', { name: 'Show progress as table' }).check()
  const cells = await page.locator('.progress-table tbody tr').first().locator('td').allInnerTexts()
  assert.deepEqual(cells.slice(1), ['$1,350.00', '$1,320.00'])
  await page.getByRole('checkbox', { name: 'Show progress as table' }).uncheck()
  await page.locator('.progress-chart').waitFor()
})

test('keeping another plan asks first, and Cancel keeps the plan in force', async () => {
  const { page } = session
  await page.getByRole('textbox', { name: 'Monthly budget' }).fill('300')
  await page.locator('.plan-summary').filter({ hasText: 'after 5 payments' }).waitFor()
  await page.getByRole('button', { name: 'Keep this plan' }).click()
  const confirm = page.getByRole('dialog', { name: 'Keep this plan instead?' })
  await confirm.waitFor()
  await confirm.getByRole('button', { name: 'Cancel' }).click()
  await confirm.waitFor({ state: 'hidden' })
  const track = async () => JSON.parse(await page.evaluate(() => globalThis.backend.plan.Planner.Track()))
  assert.equal((await track()).budget, '150.00')
  await page.getByRole('button', { name: 'Keep this plan' }).click()
  await confirm.getByRole('button', { name: 'Keep this plan' }).click()
  await confirm.waitFor({ state: 'hidden' })
  // Planned from today's balances, this month's payments recorded already.
  await waitForSentence(page, `On track: the plan you kept on ${keptOn} starts this month.`)
  await waitForThisMonth(page, 'This month: 2 of 2 payments recorded, $180.00 of $300.00.')
  const kept = await track()
  assert.equal(kept.budget, '300.00')
  assert.equal(kept.earlier.length, 1)
  assert.equal(kept.earlier[0].kept, todayText)
})

test('a run that never pays off reads "Never paid off"; the totals explain a count that differs', async () => {
  const { page } = session
  await page.getByRole('textbox', { name: 'Monthly budget' }).fill('')
  // $1,320.00 at $150.00 a month is 9 payments; the plan makes 9 too (no interest).
  await page.locator('.payments-left').filter({ hasText: 'Payments Left: 9 ' }).waitFor()
  await page.locator('.plan-summary').filter({ hasText: 'after 9 payments' }).waitFor()
  assert.equal(await page.locator('.payments-left-note').count(), 0)
  // The emptied budget is saved (a moment after typing) before the page is loaded again.
  const savedBudget = async () => JSON.parse(await page.evaluate(() => globalThis.backend.plan.Planner.ReadChoices())).budget
  for (let tries = 0; tries < 50 && (await savedBudget()) !== ''; tries++) await page.waitForTimeout(100)
  assert.equal(await savedBudget(), '')

  // A card whose minimum does not cover its interest: paying only the minimums never ends.
  // $2,320.00 at $160.00 a month is 15 payments without interest; the plan takes longer.
  await page.evaluate(async () => {
    await globalThis.backend.debt.Debt.CreateDebtItem(null, 3, '1000', '10', '10', '24', 'Store', 'Credit Card')
  })
  await page.reload()
  await appMounted(page)
  await page.locator('.payments-left').filter({ hasText: 'Payments Left: 15 ' }).waitFor()
  await page.locator('.payments-left-note')
    .filter({ hasText: 'Without interest; the Payoff Plan below counts it.' }).waitFor()
  assert.match(await page.locator('.plan-summary').innerText(), /after (1[6-9]|[2-9]\d) payments/)
  const minimumsRow = page.locator('.plan-compare tbody tr', { hasText: 'Minimums only' })
  assert.deepEqual((await minimumsRow.locator('td').allInnerTexts()).slice(1),
    ['Not within 100 years', '—', 'Never paid off'])
  // Added after the plan was kept: listed apart, not in its sums.
  await page.locator('.progress-added').filter({ hasText: 'Not in the kept plan: Store' }).waitFor()
})
