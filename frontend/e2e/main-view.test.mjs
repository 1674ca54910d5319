// The main view against the real native side: debts stored through the bridge show up in
// the totals, the payments switch changes them, and the export downloads debts.csv.
import { after, before, test } from 'node:test'
import assert from 'node:assert/strict'
import { mkdtemp, readFile, rm } from 'node:fs/promises'
import { tmpdir } from 'node:os'
import path from 'node:path'
import { openPage, startHost, pageErrorTexts } from './harness.mjs'

let host
let closeBrowser
let page
let pageErrors
let downloads

before(async () => {
  host = await startHost()
  downloads = await mkdtemp(path.join(tmpdir(), 'tallowin-downloads-'))
  ;({ page, pageErrors, close: closeBrowser } = await openPage(host.url, { downloadsPath: downloads }))
})

after(async () => {
  await closeBrowser?.()
  await rm(downloads, { recursive: true, force: true })
  await host?.stop()
})

const totalsRow = async () => ({
  total: await page.locator('.total-debt').innerText(),
  monthly: await page.locator('.monthly-payment').innerText(),
  left: await page.locator('.payments-left').innerText(),
})

test('an empty store shows zero totals', async () => {
  assert.deepEqual(await totalsRow(), {
    total: 'Total Debt: - $0.00',
    monthly: 'Monthly Payment: - $0.00',
    left: 'Payments Left: 0 (0 years, 0 months)',
  })
})

test('debts stored through the bridge show in the totals after a reload', async () => {
  await page.evaluate(async () => {
    const debts = globalThis.backend.debt.Debt
    await debts.CreateDebtItem(null, 3, '1234.5', '25', '50', '19.99', 'Visa', 'Credit Card')
    await debts.CreateDebtItem(null, 9, '0', '0', '0', '0', 'Car', 'Loan')
  })
  await page.reload()
  await page.getByText('Total Debt: - $1,234.50').waitFor()
  assert.deepEqual(await totalsRow(), {
    total: 'Total Debt: - $1,234.50',
    monthly: 'Monthly Payment: - $50.00',
    left: 'Payments Left: 25 (2 years, 1 months)',
  })
})

test('the switch moves the totals to the minimum payments and back', async () => {
  const toggle = page.getByLabel('Use Actual Monthly Payments')
  assert.equal(await toggle.isChecked(), true)

  await page.getByText('Use Actual Monthly Payments').click()
  await page.getByText('Monthly Payment: - $25.00').waitFor()
  assert.equal(await toggle.isChecked(), false)
  assert.equal(await page.locator('.payments-left').innerText(), 'Payments Left: 50 (4 years, 2 months)')

  await page.getByText('Use Actual Monthly Payments').click()
  await page.getByText('Monthly Payment: - $50.00').waitFor()
  assert.equal(await toggle.isChecked(), true)
  assert.equal(await page.locator('.payments-left').innerText(), 'Payments Left: 25 (2 years, 1 months)')
})

test('the export downloads the list as debts.csv', async () => {
  const [download] = await Promise.all([
    page.waitForEvent('download'),
    page.getByRole('button', { name: 'Export Debts' }).click(),
  ])
  assert.equal(download.suggestedFilename(), 'debts.csv')
  const bytes = await readFile(await download.path())
  const expected = Buffer.from(
    'Name,Type,Total,Interest\nVisa,Credit Card,"$1,234.50",19.99%\nCar,Loan,$0.00,N/A',
    'utf8',
  )
  assert.deepEqual(bytes, expected)
})

test('a refused add is explained and the list stays as stored', async () => {
  await page.getByRole('button', { name: 'Add debt' }).click()
  await page.getByLabel('Debt Name').fill('Gym')
  await page.getByLabel('Total Amount').fill('90')
  await page.getByLabel('Due Day').fill('soon')
  await page.locator('.v-overlay__content').getByRole('button', { name: 'Save' }).click()

  await page
    .getByText('The debt could not be added: the Due Day must be a whole number. The list shows what is stored.')
    .waitFor()
  assert.equal(await page.locator('.total-debt').innerText(), 'Total Debt: - $1,234.50')
  const stored = await page.evaluate(() => globalThis.backend.debt.Debt.RetrieveDebts())
  assert.deepEqual(stored.map((debt) => debt.name), ['Visa', 'Car'])
})

test('the page raised no uncaught errors', () => {
  assert.deepEqual(pageErrorTexts(pageErrors), [])
})
