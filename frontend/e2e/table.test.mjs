// The debts table against the real native side: adding, editing and deleting through the
// dialogs, grouping, search, sorting, paging, the theme button and untrusted names.
import { after, before, beforeEach, test } from 'node:test'
import assert from 'node:assert/strict'
import { appMounted, openPage, startHost, pageErrorTexts } from './harness.mjs'

let host
let browser
let page
let pageErrors
const alerts = []

before(async () => {
  host = await startHost()
  ;({ page, pageErrors, close: browser } = await openPage(host.url))
  page.on('dialog', async (dialog) => {
    alerts.push(dialog.message())
    await dialog.dismiss()
  })
})

after(async () => {
  await browser?.()
  await host?.stop()
})

// Every test starts from its own list, stored straight through the bridge.
async function storeDebts(debts) {
  await page.evaluate(async (wanted) => {
    const service = globalThis.backend.debt.Debt
    for (const debt of await service.RetrieveDebts()) await service.DeleteDebtItem(debt.id)
    for (const d of wanted) {
      await service.CreateDebtItem(null, d.dueDay ?? 1, d.total ?? '100', d.monthlyMin ?? '10',
        d.monthlyActual ?? '20', d.interest ?? '0', d.name, d.type ?? 'Other')
    }
  }, debts)
  await page.reload()
  await appMounted(page)
  // The list is asked for once the app has mounted: wait for its rows, or for the empty table.
  await page.locator(debts.length ? '.debts-table tbody tr:not(.v-data-table-rows-no-data)' : '.v-data-table-rows-no-data')
    .first().waitFor()
}

const storedDebts = () => page.evaluate(() => globalThis.backend.debt.Debt.RetrieveDebts())
const rangeText = () => page.locator('.v-data-table-footer__info').innerText()
const groupRows = () => page.locator('tr.v-data-table-group-header-row')
const groupNames = () => groupRows().locator('.group-name').allInnerTexts()
const debtRows = () => page.locator('tbody tr.v-data-table__tr')
const formDialog = () => page.locator('.debt-form')

async function ungroup() {
  await page.getByLabel('Group by Type').uncheck()
}

// Names in the order shown; only meaningful with grouping off.
async function shownNames() {
  return debtRows().evaluateAll((rows) => rows.map((row) => row.cells[0].innerText))
}

async function openGroup(type) {
  await groupRows().filter({ hasText: type }).getByRole('button').click()
}

async function chooseType(type) {
  await formDialog().locator('.v-select .v-field').click()
  await page.locator('.v-overlay--active .v-list-item').filter({ hasText: type }).click()
}

beforeEach(async () => {
  await storeDebts([])
})

test('a debt added, edited and deleted through the dialogs reloads the table each time', async () => {
  await page.getByRole('button', { name: 'Add debt' }).click()
  await formDialog().getByText('New Bill').waitFor()
  await page.getByLabel('Debt Name').fill('Visa')
  await chooseType('Credit Card')
  await page.getByLabel('Interest Rate').fill('19.99')
  await page.getByLabel('Total Amount').fill('1500')
  await page.getByLabel('Monthly Minimum').fill('35')
  await page.getByLabel('Monthly Actual').fill('100')
  await page.getByLabel('Due Day').fill('12')
  await formDialog().getByRole('button', { name: 'Save' }).click()

  await groupRows().filter({ hasText: 'Credit Card (1)' }).waitFor()
  await openGroup('Credit Card')
  const row = debtRows().first()
  assert.deepEqual(await row.locator('td').allInnerTexts(), [
    '', 'Visa', 'Credit Card', '$1,500.00', '19.99%', '$35.00', '$100.00', '$1,423.32', '15', '12', '',
  ])
  const [stored] = await storedDebts()
  assert.equal(stored.total, '1500')
  assert.equal(stored.interest, '19.99')

  await row.getByRole('button', { name: 'Edit' }).click()
  await formDialog().getByText('Edit Bill').waitFor()
  assert.equal(await page.getByLabel('Debt Name').inputValue(), 'Visa')
  await page.getByLabel('Total Amount').fill('1400')
  await formDialog().getByRole('button', { name: 'Save' }).click()
  await row.getByText('$1,400.00').waitFor()
  assert.equal((await storedDebts()).length, 1)

  await row.getByRole('button', { name: 'Delete' }).click()
  await page.getByText('Are you sure you want to delete this item?').waitFor()
  await page.getByRole('button', { name: 'OK' }).click()
  await page.getByRole('button', { name: 'Reset' }).waitFor()
  assert.equal(await rangeText(), '0-0 of 0')
  assert.deepEqual(await storedDebts(), [])
})

test('Cancel and Escape leave the list as it was and the next add on the defaults', async () => {
  await storeDebts([{ name: 'Car', type: 'Car Loan', total: '5000' }])
  await openGroup('Car Loan')
  await debtRows().first().getByRole('button', { name: 'Edit' }).click()
  await page.getByLabel('Total Amount').fill('1')
  await page.keyboard.press('Escape')
  await formDialog().waitFor({ state: 'hidden' })
  await debtRows().first().getByRole('button', { name: 'Delete' }).click()
  await page.getByRole('button', { name: 'Cancel' }).click()

  await page.getByRole('button', { name: 'Add debt' }).click()
  await formDialog().getByText('New Bill').waitFor()
  assert.equal(await page.getByLabel('Debt Name').inputValue(), '')
  assert.equal(await page.getByLabel('Total Amount').inputValue(), '0')
  await formDialog().getByRole('button', { name: 'Cancel' }).click()
  assert.deepEqual((await storedDebts()).map((d) => d.total), ['5000'])
})

test('three types give three closed groups counted as three rows', async () => {
  await storeDebts([
    { name: 'Visa', type: 'Credit Card' },
    { name: 'Car', type: 'Car Loan' },
    { name: 'Amex', type: 'Credit Card' },
    { name: 'School', type: 'Student Loan' },
  ])
  assert.deepEqual(await groupNames(), ['Car Loan (1)', 'Credit Card (2)', 'Student Loan (1)'])
  assert.equal(await debtRows().count(), 0)
  assert.equal(await rangeText(), '1-3 of 3')
  await openGroup('Credit Card')
  assert.equal(await rangeText(), '1-5 of 5')
})

test('the search finds types ignoring case and rates by their plain number', async () => {
  await storeDebts([
    { name: 'Visa', type: 'Credit Card', interest: '19.99' },
    { name: 'Amex', type: 'Credit Card', interest: '22' },
    { name: 'Car', type: 'Car Loan', interest: '4.5' },
  ])
  await ungroup()
  const search = page.getByLabel('Search')
  await search.fill('CARD')
  assert.deepEqual((await shownNames()).sort(), ['Amex', 'Visa'])
  await search.fill('19.99')
  assert.deepEqual(await shownNames(), ['Visa'])
  await search.fill('19.99%')
  await page.getByRole('button', { name: 'Reset' }).waitFor()
})

test('Type sorts as text ignoring case and Total Amount as numbers', async () => {
  await storeDebts([
    { name: 'ten', type: 'mortgage', total: '10' },
    { name: 'nine', type: 'Car Loan', total: '9' },
    { name: 'hundred', type: 'credit Card', total: '100' },
  ])
  await ungroup()
  assert.deepEqual(await shownNames(), ['nine', 'ten', 'hundred'])
  await page.locator('thead th', { hasText: 'Total Amount' }).click()
  assert.deepEqual(await shownNames(), ['hundred', 'ten', 'nine'])
  await page.locator('thead th', { hasText: 'Type' }).click()
  assert.deepEqual(await shownNames(), ['nine', 'hundred', 'ten'])
})

test('the footer pages past ten rows', async () => {
  await storeDebts(Array.from({ length: 12 }, (_, i) => ({ name: `debt ${i + 1}`, total: String(i + 1) })))
  await ungroup()
  assert.equal(await rangeText(), '1-10 of 12')
  assert.equal(await debtRows().count(), 10)
  await page.getByRole('button', { name: 'Next page' }).click()
  assert.equal(await rangeText(), '11-12 of 12')
  assert.deepEqual(await shownNames(), ['debt 11', 'debt 12'])
  assert.equal(await page.getByRole('button', { name: 'Last page' }).isDisabled(), true)
  await page.getByRole('button', { name: 'First page' }).click()
  assert.equal(await rangeText(), '1-10 of 12')
})

test('the theme button switches the whole page', async () => {
  const app = page.locator('.v-application')
  const background = () => app.evaluate((el) => getComputedStyle(el).backgroundColor)
  const dark = await background()
  assert.match(await app.getAttribute('class'), /v-theme--dark/)
  await page.getByRole('button', { name: 'light theme' }).click()
  assert.match(await app.getAttribute('class'), /v-theme--light/)
  assert.notEqual(await background(), dark)
  await page.getByRole('button', { name: 'dark theme' }).click()
  assert.equal(await background(), dark)
})

test('markup in a name or type shows as text and never runs', async () => {
  const markup = '<img src=x onerror=alert(1)>'
  await storeDebts([{ name: markup, type: markup }])
  assert.deepEqual(await groupNames(), [`${markup} (1)`])
  await openGroup(markup)
  assert.equal(await debtRows().first().locator('td').nth(1).innerText(), markup)
  await debtRows().first().getByRole('button', { name: 'Edit' }).click()
  assert.equal(await page.getByLabel('Debt Name').inputValue(), markup)
  await page.keyboard.press('Escape')
  assert.equal(await page.locator('img').count(), 0)
  assert.deepEqual(alerts, [])
})

test('the page raised no uncaught errors', () => {
  assert.deepEqual(pageErrorTexts(pageErrors), [])
})
