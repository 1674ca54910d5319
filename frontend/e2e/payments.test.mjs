// Payments against the real native ledger: a payment recorded from "This month" and undone,
// two pages recording at once, the history in the Edit dialog, and the payments CSV saved and
// read back.
import { after, before, test } from 'node:test'
import assert from 'node:assert/strict'
import { readFile, rm } from 'node:fs/promises'
import { appMounted, launchBrowser, makeTempHome, openPage, pageErrorTexts, startHost } from './harness.mjs'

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

const today = () => {
  const now = new Date()
  return `${now.getFullYear()}-${String(now.getMonth() + 1).padStart(2, '0')}-${String(now.getDate()).padStart(2, '0')}`
}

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
    await dialog.getByRole('alert').filter({ hasText: 'is more than the balance of Loan, $500.00' }).waitFor()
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

test('the Edit dialog lists the debt\'s payments, newest first', async () => {
  const { page } = sessions[0]
  await page.evaluate(async () => {
    const { Payments } = globalThis.backend.ledger
    await Payments.Record(2, '100', '2020-02-29')
  })
  await page.reload()
  await appMounted(page)
  await page.getByLabel('Group by Type').uncheck()
  await page.getByRole('button', { name: 'Edit Loan' }).click()
  const section = page.locator('.debt-payments')
  await section.locator('tbody tr').first().waitFor()
  const rows = await section.locator('tbody tr').evaluateAll((trs) =>
    trs.map((tr) => [...tr.querySelectorAll('td')].map((td) => td.textContent.trim())))
  assert.equal(rows.length, 41)
  assert.deepEqual(rows[0], [today(), '$2.50', '$400.00'])
  // Recorded last, though dated earliest: it took the balance the others had left.
  assert.deepEqual(rows[40], ['2020-02-29', '$100.00', '$300.00'])
  assert.equal(await section.getByRole('heading', { name: 'Payments' }).count(), 1)
  await page.getByRole('button', { name: 'Cancel' }).click()
})

test('"Export payments" saves debt-payments.csv, which reads back as the payments', async () => {
  const { page } = sessions[0]
  const [download] = await Promise.all([page.waitForEvent('download'),
    page.getByRole('button', { name: 'Export payments' }).click()])
  assert.equal(download.suggestedFilename(), 'debt-payments.csv')
  const text = await readFile(await download.path(), 'utf8')
  const rows = parseCsv(text)
  assert.deepEqual(rows[0], ['Date', 'Debt', 'Amount', 'Balance before', 'Balance after', 'Recorded'])
  assert.equal(rows.length, 1 + 81)
  // Oldest first: the back-dated payment, then today's.
  assert.deepEqual(rows[1].slice(0, 5), ['2020-02-29', 'Loan', '100.00', '400.00', '300.00'])
  const cards = rows.filter((row) => row[1] === 'Card, "Gold"')
  assert.equal(cards.length, 40)
  assert.deepEqual(cards.at(-1).slice(0, 5), [today(), 'Card, "Gold"', '2.50', '902.50', '900.00'])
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
