// This month and last month's missed payments against the real native ledger, both clocks
// fixed on 20 January 2027 (the page's by the browser, the host's by --today): the plan's
// name over the rows, the Monthly Actual beside a planned amount that differs, the overdue
// chip, December's missed payments recorded and dismissed (not back after a reload), a debt
// whose balance date comes after its December due day not missed, and the Payments Left
// cells' descriptions from the plan on the page.
import { after, before, test } from 'node:test'
import assert from 'node:assert/strict'
import { rm } from 'node:fs/promises'
import { makeTempHome, openPage, pageErrorTexts, startHost } from './harness.mjs'

delete process.env.XDG_CONFIG_HOME  // the choices go to the temporary home's .config

let home
let host
let session

before(async () => {
  home = await makeTempHome()
  host = await startHost({ home, args: ['--today', '2027-01-20'] })
  session = await openPage(host.url)
  await session.page.evaluate(async () => {
    const { debt, ledger, plan } = globalThis.backend
    // [due day, total, minimum, actual, rate, name]
    const rows = [
      [15, '2000', '40', '200', '19.99', 'Visa'],
      [25, '9000', '310', '310', '4.5', 'Car'],
      [10, '300', '30', '30', '0', 'Phone'],
      [5, '600', '50', '50', '0', 'Gym'],
      [20, '1000', '100', '100', '0', 'Loan'],
    ]
    for (const [due, total, min, actual, rate, name] of rows) {
      await debt.Debt.CreateDebtItem(null, due, total, min, actual, rate, name, 'Other')
    }
    // Visa, Car, Phone and Loan were owed since November; Gym's balance is known only from
    // today, after its December due day.
    const stored = await debt.Debt.RetrieveDebts()
    const id = (name) => stored.find((bill) => bill.name === name).id
    for (const name of ['Visa', 'Car', 'Phone', 'Loan']) await ledger.Payments.SetBalanceDate(id(name), '2026-11-30')
    await ledger.Payments.Record(id('Phone'), '30', '2027-01-09')
    await plan.Planner.SaveChoices(JSON.stringify({ strategy: 'avalanche', budget: '700.00', order: [], extras: [] }))
  })
  await session.page.clock.setFixedTime(new Date(2027, 0, 20, 12, 0))
  await session.page.reload()
  await session.page.locator('.this-month-table').waitFor()
})

after(async () => {
  assert.deepEqual(pageErrorTexts(session?.pageErrors ?? []), [])
  await session?.close()
  await host?.stop()
  await rm(home, { recursive: true, force: true })
})

const missedNow = () => session.page.evaluate(async () => JSON.parse(await globalThis.backend.ledger.Payments.Missed()))
const missedTexts = () => session.page.locator('.missed-payment-text').allInnerTexts()
const money = (amount) => `$${Number(amount).toLocaleString('en-US', { minimumFractionDigits: 2 })}`

test('the month names its plan, the Monthly Actual that differs and the payment overdue', async () => {
  const { page } = session
  assert.equal(await page.locator('.this-month caption').innerText(),
    'Payments this month in your Avalanche plan (January 2027), by due date')
  const rows = await page.locator('.this-month tbody tr').evaluateAll((trs) => trs.map((tr) => ({
    due: tr.querySelector('.this-month-due').firstChild.textContent.trim(),
    name: tr.querySelector('.this-month-debt').firstChild.textContent.trim(),
    overdue: tr.querySelector('.this-month-overdue')?.textContent ?? '',
    actual: tr.querySelector('.this-month-actual')?.textContent ?? '',
    amount: tr.querySelector('.this-month-amount').textContent,
  })))
  assert.deepEqual(rows.map(({ due, name, overdue }) => [due, name, overdue]), [
    ['5 January', 'Gym', 'Overdue since 5 January'],
    ['10 January', 'Phone', ''],  // paid on the 9th
    ['15 January', 'Visa', 'Overdue since 15 January'],
    ['20 January', 'Loan', ''],  // due today: not late yet
    ['25 January', 'Car', ''],  // not due yet
  ])
  // A budget of 700.00 puts 170.00 beyond the minimums on the highest rate: Visa pays 210.00,
  // not its Monthly Actual, and says so; the others pay their minimums, which are their
  // Monthly Actuals.
  const actuals = { Visa: '$200.00', Car: '$310.00', Phone: '$30.00', Gym: '$50.00', Loan: '$100.00' }
  assert.deepEqual(rows.map(({ name, amount, actual }) => [name, amount, actual]), rows.map(({ name, amount }) =>
    [name, amount, amount === actuals[name] ? '' : `Monthly Actual ${actuals[name]}`]))
  assert.equal(rows.find((row) => row.name === 'Visa').actual, 'Monthly Actual $200.00')
  assert.equal(await page.locator('.this-month tbody tr', { hasText: 'Phone' }).locator('.this-month-paid').innerText(),
    'Paid $30.00 on 9 January')
})

test('December\'s missed payments are those the ledger answers, Gym not among them', async () => {
  const answer = await missedNow()
  assert.equal(answer.month, '2026-12')
  // Phone's January payment is not December's; Gym was not known to be owed in December.
  assert.deepEqual(answer.missed.map((payment) => [payment.name, payment.due]),
    [['Phone', '2026-12-10'], ['Visa', '2026-12-15'], ['Loan', '2026-12-20'], ['Car', '2026-12-25']])
  const { page } = session
  assert.equal(await page.locator('.missed-payments h2').innerText(), 'Missed in December')
  assert.deepEqual(await missedTexts(), answer.missed.map((payment) =>
    `${payment.name}: ${money(payment.amount)}, due ${Number(payment.due.slice(8))} December 2026`))
  // No plan was kept: the amounts are the saved choices' plan's, and the row says so.
  assert.deepEqual(answer.missed.map((payment) => payment.from), Array(4).fill('plan'))
  assert.deepEqual(await page.locator('.missed-payment-from').allInnerTexts(), Array(4).fill('as in your plan'))
})

test('Record payment records one dated in December, and it is no longer missed', async () => {
  const { page } = session
  await page.getByRole('button', { name: 'Record payment for Visa in December' }).click()
  const dialog = page.locator('.payment-form')
  await dialog.locator('.entry-effect').filter({ hasText: 'owed after it' }).waitFor()
  assert.equal(await dialog.locator('.payment-date input').inputValue(), '2026-12-15')
  const planned = (await missedNow()).missed.find((payment) => payment.name === 'Visa').amount
  assert.equal(await dialog.locator('.payment-amount input').inputValue(), planned)
  await dialog.getByRole('button', { name: 'Save' }).click()
  await dialog.waitFor({ state: 'hidden' })
  await page.locator('.missed-payment', { hasText: 'Visa' }).waitFor({ state: 'detached' })
  assert.deepEqual((await missedNow()).missed.map((payment) => payment.name), ['Phone', 'Loan', 'Car'])
  // December's payment is not January's: Visa is still overdue this month.
  assert.equal(await page.locator('.this-month tbody tr', { hasText: 'Visa' }).locator('.this-month-overdue').innerText(),
    'Overdue since 15 January')
})

test('Dismiss takes one off the list for good: a reload does not bring it back', async () => {
  const { page } = session
  const before = (await missedNow()).missed.map((payment) => payment.name)
  await page.getByRole('button', { name: 'Dismiss the missed payment to Car' }).click()
  await page.locator('.missed-payment', { hasText: 'Car' }).waitFor({ state: 'detached' })
  const left = (await missedNow()).missed
  assert.deepEqual(left.map((payment) => payment.name), before.filter((name) => name !== 'Car'))
  // The focus moves on to the next row's Dismiss.
  const next = before[before.indexOf('Car') + 1] ?? before[before.indexOf('Car') - 1]
  assert.equal(await page.evaluate(() => document.activeElement.getAttribute('aria-label')),
    `Dismiss the missed payment to ${next}`)
  await page.reload()
  await page.locator('.this-month-table').waitFor()
  assert.deepEqual(await missedTexts(), left.map((payment) => `${payment.name}: ${money(payment.amount)}, due ` +
    `${Number(payment.due.slice(8))} December 2026`))
  // The last one dismissed, the list goes and the focus moves to this month's first payment.
  for (const payment of left) {
    await page.getByRole('button', { name: `Dismiss the missed payment to ${payment.name}` }).click()
    await page.locator('.missed-payment', { hasText: payment.name }).waitFor({ state: 'detached' })
  }
  await page.locator('.missed-payments').waitFor({ state: 'detached' })
  assert.deepEqual((await missedNow()).missed, [])
  assert.equal(await page.evaluate(() => document.activeElement.getAttribute('aria-label')), 'Record payment for Gym')
})

test('each Payments Left cell says, for the pointer and a screen reader, what the plan makes of the debt', async () => {
  const { page } = session
  await page.locator('.debts-table .v-checkbox input').uncheck()
  const plan = await page.evaluate(async () => JSON.parse(await globalThis.backend.plan.Planner.Plan(
    JSON.stringify({ budget: '700.00', start: '2027-01' }))))
  const cells = await page.locator('.debts-table .payments-left').evaluateAll((spans) => spans.map((span) => ({
    row: span.closest('tr').querySelector('td').textContent.trim(),
    title: span.getAttribute('title'),
    described: span.getAttribute('aria-description'),
  })))
  assert.equal(cells.length, 5)
  for (const cell of cells) {
    assert.equal(cell.described, cell.title)
    const debt = plan.debts.find((planned) => planned.name === cell.row)
    assert.match(cell.title, new RegExp(`^Without interest\\. The Payoff Plan pays ${cell.row} off in ${debt.payoffMonth} payments? \\(\\w+ \\d{4}\\)\\.$`))
  }
})
