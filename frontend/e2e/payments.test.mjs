// The real native ledger: a payment recorded from "This month" and undone, two pages
// recording at once, the ledger in the Edit dialog, the payments CSV saved and read back, and
// interest between entries with charges and statements from the Edit dialog.
import { after, before, test } from 'node:test'
import assert from 'node:assert/strict'
import { execFile } from 'node:child_process'
import { readFile, rm } from 'node:fs/promises'
import path from 'node:path'
import { promisify } from 'node:util'
import { appMounted, fillOnceEmptied, launchBrowser, makeTempHome, openPage, pageErrorTexts, startHost } from './harness.mjs'

let home
let host
let browser
const sessions = []

before(async () => {
  home = await makeTempHome()
  host = await startHost({ home })
  browser = await launchBrowser()
  sessions.push(await openPage(host.url, { browser }), await openPage(host.url, { browser }))
  await sessions[0].page.evaluate(async () => {
    const { Debt } = globalThis.backend.debt
    await Debt.CreateDebtItem(null, 1, '1000', '50', '100', '12', 'Card, "Gold"', 'Credit Card')
    await Debt.CreateDebtItem(null, 9, '500', '25', '50', '0', 'Loan', 'Personal Loan')
  })
})

after(async () => {
  for (const session of sessions) await session.close()
  await browser?.close()
  await host?.stop()
  await rm(home, { recursive: true, force: true })
})

// The local day `daysAgo` days before today, YYYY-MM-DD.
const today = (daysAgo = 0) => {
  const now = new Date()
  now.setDate(now.getDate() - daysAgo)
  return `${now.getFullYear()}-${String(now.getMonth() + 1).padStart(2, '0')}-${String(now.getDate()).padStart(2, '0')}`
}
// Dates as the page writes them: "5 January", and "5 January 2027" where the year is shown.
const monthDay = (date) => `${Number(date.slice(8))} ${['January', 'February', 'March', 'April', 'May', 'June', 'July',
  'August', 'September', 'October', 'November', 'December'][Number(date.slice(5, 7)) - 1]}`
const longDate = (date) => `${monthDay(date)} ${date.slice(0, 4)}`

const stored = (page) => page.evaluate(async () => globalThis.backend.debt.Debt.RetrieveDebts())

test('a payment recorded from "This month" changes the table, the totals and the plan, and Undo takes it back',
  async () => {
    const { page } = sessions[0]
    await page.reload()
    await appMounted(page)
    await page.getByLabel('Group by Type').uncheck()
    const loanRow = () => page.locator('.debts-table tbody tr', { hasText: 'Loan' })
    const monthRow = () => page.locator('.this-month tbody tr', { hasText: 'Loan' })
    const summary = page.locator('.plan-summary')
    await monthRow().waitFor()
    const planBefore = await summary.innerText()
    assert.match(await page.locator('.total-debt').innerText(), /\$1,500\.00/)

    await page.getByRole('button', { name: 'Record payment for Loan' }).click()
    const dialog = page.getByRole('dialog', { name: 'Record payment: Loan' })
    const amount = dialog.getByLabel('Amount')
    await amount.waitFor()
    assert.equal(await page.evaluate(() => document.activeElement.closest('.payment-amount') !== null), true)
    const planned = await monthRow().locator('.this-month-amount').innerText()
    assert.equal(`$${await amount.inputValue()}`, planned)
    assert.equal(await dialog.getByLabel('Date').inputValue(), today())
    // More than the balance: refused in the dialog, which stays open.
    await amount.fill('600')
    await dialog.getByRole('button', { name: 'Save' }).click()
    await dialog.getByRole('alert').filter({ hasText: /pays more than the \$500\.00 owed on / }).waitFor()
    await amount.fill('450')
    await dialog.getByRole('button', { name: 'Save' }).click()
    await dialog.waitFor({ state: 'hidden' })

    await loanRow().filter({ hasText: '$50.00' }).first().waitFor()
    await page.locator('.total-debt').filter({ hasText: '$1,050.00' }).waitFor()
    await monthRow().locator('.this-month-paid').filter({ hasText: `Paid $450.00 on ` }).waitFor()
    await page.waitForFunction((before) => document.querySelector('.plan-summary')?.innerText !== before, planBefore)
    // The focus is back on the button that opened the dialog.
    assert.equal(await page.evaluate(() => document.activeElement.getAttribute('aria-label')), 'Record payment for Loan')

    await page.getByRole('button', { name: 'Undo the payment to Loan' }).click()
    await page.locator('.total-debt').filter({ hasText: '$1,500.00' }).waitFor()
    await loanRow().filter({ hasText: '$500.00' }).first().waitFor()
    await monthRow().locator('.this-month-paid').waitFor({ state: 'detached' })
    await page.waitForFunction((before) => document.querySelector('.plan-summary')?.innerText === before, planBefore)
    assert.equal((await stored(page)).find((debt) => debt.name === 'Loan').total, '500.00')
    assert.equal(await page.evaluate(async () => JSON.parse(await globalThis.backend.ledger.Payments.History(2)).length), 0)
  })

test('two pages recording at once lose no payment and keep every balance exact', async () => {
  const record = (page, count) => page.evaluate(async ({ count, paidOn }) => {
    const { Payments } = globalThis.backend.ledger
    await Promise.all(Array.from({ length: count }, (_, i) => Payments.Record(1 + (i % 2), '2.50', paidOn)))
  }, { count, paidOn: today() })
  await Promise.all(sessions.map(({ page }) => record(page, 40)))
  const debts = await stored(sessions[1].page)
  assert.deepEqual(debts.map((debt) => debt.total), ['900.00', '400.00'])
  const history = await sessions[0].page.evaluate(async () =>
    JSON.parse(await globalThis.backend.ledger.Payments.History(0)))
  assert.equal(history.length, 80)
  assert.equal(history.filter((payment) => payment.debtId === 1).length, 40)
  // Each payment took the balance the one before it left.
  const card = history.filter((payment) => payment.debtId === 1).sort((a, b) => a.id - b.id)
  card.forEach((payment, at) => {
    assert.equal(payment.balanceBefore, (1000 - 2.5 * at).toFixed(2))
    assert.equal(payment.balanceAfter, (1000 - 2.5 * (at + 1)).toFixed(2))
  })
})

test('the Edit dialog lists the debt\'s ledger, newest first', async () => {
  const { page } = sessions[0]
  await page.evaluate(async (on) => {
    const { Payments } = globalThis.backend.ledger
    await Payments.Record(2, '100', on)
  }, today())
  await page.reload()
  await appMounted(page)
  await page.getByLabel('Group by Type').uncheck()
  await page.getByRole('button', { name: 'Edit Loan' }).click()
  const section = page.locator('.debt-payments')
  await section.locator('tbody tr').first().waitFor()
  const day = `${monthDay(today())} ${today().slice(0, 4)}`
  // The Edit dialog keeps the newest five; All entries lists every one.
  assert.equal(await section.locator('tbody tr').count(), 5)
  assert.equal(await section.locator('.ledger-shown').innerText(), 'The newest 5 of 41 entries')
  assert.deepEqual(await section.locator('tbody tr').first().locator('td').allInnerTexts(), [day, 'Payment', '$100.00', '$300.00'])
  assert.equal(await section.getByRole('heading', { name: 'Ledger' }).count(), 1)
  await section.getByRole('button', { name: 'All entries of Loan' }).click()
  await page.locator('.ledger-all .ledger-all-entry').first().waitFor()
  const rows = await allEntriesRows(page)
  assert.equal(rows.length, 41)
  // Of one day, the one recorded last first.
  assert.deepEqual(rows[0], [day, 'Payment', '', '$100.00', '$0.00', '$300.00'])
  assert.deepEqual(rows[40], [day, 'Payment', '', '$2.50', '$0.00', '$497.50'])
  await page.keyboard.press('Escape')
  await page.locator('.ledger-all').waitFor({ state: 'hidden' })
  await page.getByRole('button', { name: 'Cancel' }).click()
})

test('"Export payments" saves debt-payments.csv, which reads back as the payments', async () => {
  const { page } = sessions[0]
  const [download] = await Promise.all([page.waitForEvent('download'),
    page.getByRole('button', { name: 'Export payments' }).click()])
  assert.equal(download.suggestedFilename(), 'debt-payments.csv')
  const text = await readFile(await download.path(), 'utf8')
  const rows = parseCsv(text)
  assert.deepEqual(rows[0], ['Date', 'Debt', 'Kind', 'Amount', 'Interest', 'Principal', 'Balance before',
    'Balance after', 'Note', 'Recorded'])
  assert.equal(rows.length, 1 + 81)
  // Oldest first: the Loan's payment of 100 was recorded last.
  assert.deepEqual(rows.at(-1).slice(0, 9), [today(), 'Loan', 'payment', '100.00', '0.00', '100.00', '400.00',
    '300.00', ''])
  const cards = rows.filter((row) => row[1] === 'Card, "Gold"')
  assert.equal(cards.length, 40)
  assert.deepEqual(cards.at(-1).slice(0, 8), [today(), 'Card, "Gold"', 'payment', '2.50', '0.00', '2.50', '902.50',
    '900.00'])
  assert.deepEqual(pageErrorTexts(sessions.flatMap((session) => session.pageErrors)), [])
})

// Interest since the balance date: 13,400.00 at 6.4% a year, known 31 days ago.
const carInterest = (days) => (Math.round(13400 * 6.4 * days / 365) / 100).toFixed(2)
// The entries of the open "All entries" dialog, one array of cell texts per entry.
const allEntriesRows = (page) => page.locator('.ledger-all .ledger-all-entry').evaluateAll((rows) =>
  rows.map((row) => [...row.cells].map((cell) => cell.innerText.trim())))


test('the payment dialog estimates the interest since the balance date and follows its date; charges, statements ' +
  'and Undo from the Edit dialog', async () => {
  const { page } = sessions[0]
  await page.evaluate(async () => {
    await globalThis.backend.debt.Debt.CreateDebtItem(null, 15, '13400', '250', '310', '6.4', 'Car', 'Auto Loan')
  })
  // As if the car loan had been entered a month ago.
  await promisify(execFile)('sqlite3', [path.join(home, 'debt.db'),
    `UPDATE balance_dates SET known_on = '${today(31)}' WHERE debt_id = 3`])
  await page.reload()
  await appMounted(page)
  await page.getByRole('button', { name: 'Record payment for Car', exact: true }).click()
  const dialog = page.getByRole('dialog', { name: 'Record payment: Car' })
  const interest = dialog.locator('.payment-interest input')
  await dialog.getByLabel('Amount').waitFor()
  const interestSince = (days) => `Interest since ${monthDay(today(31))}${today(31).slice(0, 4) === today(days).slice(0, 4)
    ? '' : ` ${today(31).slice(0, 4)}`} (${31 - days} days)`
  // The field's label follows the date (its accessible name is checked by the accessibility suite).
  const labelled = (days) => dialog.locator('.payment-interest label', { hasText: interestSince(days) }).first().waitFor()
  await labelled(0)
  assert.equal(await interest.inputValue(), carInterest(31))
  // An earlier date: fewer days, less interest.
  await dialog.getByLabel('Date').fill(today(10))
  await labelled(10)
  assert.equal(await interest.inputValue(), carInterest(21))
  // Before the balance date: refused in the dialog.
  await dialog.getByLabel('Date').fill(today(40))
  await dialog.getByRole('alert').filter({ hasText: `The balance of Car is known as of ${longDate(today(31))}` }).waitFor()
  await dialog.getByLabel('Date').fill(today(10))
  await labelled(10)
  // The statement's own interest, typed.
  await dialog.getByLabel('Amount').fill('310')
  await interest.fill('70')
  await dialog.locator('.entry-effect').filter({ hasText: '$240.00 off the balance; $13,160.00 owed after it' }).waitFor()
  await dialog.getByRole('button', { name: 'Save' }).click()
  await dialog.waitFor({ state: 'hidden' })
  const car = async () => (await stored(page)).find((debt) => debt.name === 'Car')
  assert.equal((await car()).total, '13160.00')
  const history = await page.evaluate(async () => JSON.parse(await globalThis.backend.ledger.Payments.History(3)))
  assert.deepEqual([history[0].kind, history[0].interest, history[0].principal], ['payment', '70.00', '240.00'])

  // The Edit dialog: a charge and a statement, each in its own small dialog, then Undo.
  await page.getByLabel('Group by Type').uncheck()
  await page.getByRole('button', { name: 'Edit Car', exact: true }).click()
  const edit = page.getByRole('dialog', { name: 'Edit Bill' })
  const ledgerRows = () => edit.locator('.debt-ledger tbody tr')
  await ledgerRows().first().waitFor()
  await edit.getByRole('button', { name: 'Add charge to Car' }).click()
  const charge = page.getByRole('dialog', { name: 'Add charge: Car' })
  await fillOnceEmptied(charge.getByLabel('Amount'), '0')
  await charge.getByRole('button', { name: 'Save' }).click()
  await charge.getByRole('alert').filter({ hasText: 'The amount must be more than $0.00.' }).waitFor()
  await charge.getByLabel('Amount').fill('45.10')
  await charge.getByLabel('Note').fill('groceries')
  // Ten days after the payment's balance: 13,160.00 x 0.064 x 10 / 365 = 23.075....
  await charge.locator('.entry-effect').filter({ hasText: '$45.10 added and $23.08 of interest; $13,228.18 owed after it' })
    .waitFor()
  await charge.getByRole('button', { name: 'Save' }).click()
  await charge.waitFor({ state: 'hidden' })
  await ledgerRows().first().filter({ hasText: 'Charge' }).waitFor()
  assert.equal(await edit.getByLabel('Total Amount').inputValue(), '13228.18')

  await edit.getByRole('button', { name: 'Match statement of Car' }).click()
  const statement = page.getByRole('dialog', { name: 'Match statement: Car' })
  await fillOnceEmptied(statement.getByLabel('Statement balance'), '13000')
  await statement.locator('.entry-effect').filter({ hasText: '-$228.18 of other changes; $13,000.00 owed after it' })
    .waitFor()
  await statement.getByRole('button', { name: 'Save' }).click()
  await statement.waitFor({ state: 'hidden' })
  await ledgerRows().first().filter({ hasText: 'Statement' }).waitFor()
  // All entries: every column of each, the charge's note among them.
  await edit.getByRole('button', { name: 'All entries of Car' }).click()
  await page.locator('.ledger-all .ledger-all-entry').first().waitFor()
  const entries = await allEntriesRows(page)
  assert.deepEqual(entries[0], [`${monthDay(today())} ${today().slice(0, 4)}`, 'Statement', '', '-$228.18', '$0.00',
    '$13,000.00'])
  assert.deepEqual(entries[1].slice(1, 4), ['Charge', 'groceries', '$45.10'])
  await page.getByRole('dialog', { name: 'Ledger of Car: all entries' }).getByRole('button', { name: 'Close' }).click()
  await page.locator('.ledger-all').waitFor({ state: 'hidden' })
  await page.locator('.debts-table tbody tr', { hasText: 'Car' }).filter({ hasText: '$13,000.00' }).first().waitFor()

  await edit.getByRole('button', { name: 'Undo the latest entry of Car' }).click()
  await ledgerRows().first().filter({ hasText: 'Charge' }).waitFor()
  assert.equal(await ledgerRows().count(), 2)
  assert.equal((await car()).total, '13228.18')
  // Saving the form keeps the balance the entries left.
  await edit.getByRole('button', { name: 'Save' }).click()
  await edit.waitFor({ state: 'hidden' })
  assert.equal((await car()).total, '13228.18')
  assert.deepEqual(pageErrorTexts(sessions.flatMap((session) => session.pageErrors)), [])
})

// A debt added today from last month's statement: its balance date moves back, from the Edit
// dialog or from a payment dated before it, while it has no entries.
test('the balance date of a debt without entries moves from the Edit dialog and from Record payment', async () => {
  const { page } = sessions[0]
  await page.evaluate(async () => {
    await globalThis.backend.debt.Debt.CreateDebtItem(null, 20, '4000', '80', '200', '0', 'Store', 'Store Card')
  })
  await page.reload()
  await appMounted(page)
  await page.getByLabel('Group by Type').uncheck()
  await page.getByRole('button', { name: 'Edit Store', exact: true }).click()
  const edit = page.getByRole('dialog', { name: 'Edit Bill' })
  const known = edit.locator('.ledger-balance-known')
  await known.filter({ hasText: `Balance $4,000.00 as of ${longDate(today())}` }).waitFor()
  await edit.getByRole('button', { name: "Change date of Store's balance" }).click()
  await edit.getByLabel('Balance date').fill(today(7))
  await edit.getByRole('button', { name: 'Set date' }).click()
  await known.filter({ hasText: `Balance $4,000.00 as of ${longDate(today(7))}` }).waitFor()
  await edit.getByRole('button', { name: 'Cancel' }).click()
  await edit.waitFor({ state: 'hidden' })

  await page.getByRole('button', { name: 'Record payment for Store', exact: true }).click()
  const dialog = page.getByRole('dialog', { name: 'Record payment: Store' })
  await dialog.locator('.entry-effect').filter({ hasText: 'owed after it' }).waitFor()
  await dialog.getByLabel('Amount').fill('150')
  await dialog.getByLabel('Date').fill(today(10))
  await dialog.getByRole('alert').filter({ hasText: `The balance of Store is known as of ${longDate(today(7))}` }).waitFor()
  const offer = dialog.getByRole('button', { name: `Count $4,000.00 as the balance on ${monthDay(today(10))}` })
  await offer.click()
  await dialog.locator('.entry-refusal').waitFor({ state: 'detached' })
  assert.equal(await dialog.getByLabel('Amount').inputValue(), '150')
  await dialog.locator('.entry-effect').filter({ hasText: '$3,850.00 owed after it' }).waitFor()
  await dialog.getByRole('button', { name: 'Save' }).click()
  await dialog.waitFor({ state: 'hidden' })
  const store = (await stored(page)).find((debt) => debt.name === 'Store')
  assert.equal(store.total, '3850.00')
  const history = await page.evaluate(async (id) => JSON.parse(await globalThis.backend.ledger.Payments.History(id)), store.id)
  assert.deepEqual(history.map((entry) => [entry.kind, entry.paidOn, entry.amount]), [['payment', today(10), '150.00']])
  // With an entry, the date follows the entries: the Edit dialog no longer offers to change it.
  await page.getByRole('button', { name: 'Edit Store', exact: true }).click()
  await edit.locator('.debt-ledger tbody tr').first().waitFor()
  assert.equal(await edit.locator('.ledger-change-date').count(), 0)
  assert.equal((await page.evaluate(async (id) => globalThis.backend.ledger.Payments.SetBalanceDate(id, '2026-01-01')
    .catch((reason) => reason), store.id)), 'Store has entries; its balance date follows them.')
  await edit.getByRole('button', { name: 'Cancel' }).click()
  await page.getByLabel('Group by Type').check()
  assert.deepEqual(pageErrorTexts(sessions.flatMap((session) => session.pageErrors)), [])
})

// An edit of Total Amount is an entry: "Correction" in the ledger, taken back by its Undo.
test('an edited total is listed as a correction, and Undo takes it back', async () => {
  const { page } = sessions[0]
  await page.reload()
  await appMounted(page)
  await page.getByLabel('Group by Type').uncheck()
  await page.getByRole('button', { name: 'Edit Store', exact: true }).click()
  const edit = page.getByRole('dialog', { name: 'Edit Bill' })
  await edit.locator('.debt-ledger tbody tr').first().waitFor()
  await edit.getByLabel('Total Amount').fill('4000')
  await edit.getByRole('button', { name: 'Save' }).click()
  await edit.waitFor({ state: 'hidden' })
  await page.getByRole('button', { name: 'Edit Store', exact: true }).click()
  const first = edit.locator('.debt-ledger tbody tr').first()
  await first.filter({ hasText: 'Correction' }).waitFor()
  await edit.getByRole('button', { name: 'All entries of Store' }).click()
  await page.locator('.ledger-all .ledger-all-entry').first().waitFor()
  assert.deepEqual((await allEntriesRows(page))[0], [`${monthDay(today())} ${today().slice(0, 4)}`, 'Correction', 'Total edited',
    '$150.00', '$0.00', '$4,000.00'])
  await page.keyboard.press('Escape')
  await page.locator('.ledger-all').waitFor({ state: 'hidden' })
  await edit.getByRole('button', { name: 'Undo the latest entry of Store' }).click()
  await first.filter({ hasText: 'Payment' }).waitFor()
  assert.equal(await edit.getByLabel('Total Amount').inputValue(), '3850')
  await edit.getByRole('button', { name: 'Cancel' }).click()
  assert.equal((await stored(page)).find((debt) => debt.name === 'Store').total, '3850.00')
  await page.getByLabel('Group by Type').check()
  assert.deepEqual(pageErrorTexts(sessions.flatMap((session) => session.pageErrors)), [])
})

// RFC 4180 fields: quoted ones may hold commas and doubled quotes; lines end with CRLF.
function parseCsv(text) {
  assert.ok(text.endsWith('\r\n'))
  return text.slice(0, -2).split('\r\n').map((line) => {
    const fields = []
    for (let at = 0; at <= line.length;) {
      if (line[at] === '"') {
        let field = ''
        let end = at + 1
        for (;;) {
          const quote = line.indexOf('"', end)
          field += line.slice(end, quote)
          if (line[quote + 1] === '"') { field += '"'; end = quote + 2 } else { end = quote + 1; break }
        }
        fields.push(field)
        at = end + 1
      } else {
        const comma = line.indexOf(',', at)
        const end = comma === -1 ? line.length : comma
        fields.push(line.slice(at, end))
        at = end + 1
      }
    }
    return fields
  })
}
