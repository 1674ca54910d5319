// A lender's statement file imported through the page against the real native ledger: the
// file chosen from the Edit dialog, shown before anything is written, imported once, the
// result line, the ledger after it with All entries grouping the import, the same file again,
// a CSV whose columns and date order are guessed and changed, a refused file, and the layout
// at the window's starting size.
import { after, before, test } from 'node:test'
import assert from 'node:assert/strict'
import { rm } from 'node:fs/promises'
import path from 'node:path'
import { appMounted, launchBrowser, makeTempHome, openPage, pageErrorTexts, startHost } from './harness.mjs'
import { decemberOfx, storeCsv } from './statementFiles.mjs'

let home
let host
let browser
let session

before(async () => {
  home = await makeTempHome()
  host = await startHost({ home })
  browser = await launchBrowser()
  session = await openPage(host.url, { browser })
  // Both balances are known as of 30 November 2026, before the statements' lines.
  await session.page.evaluate(async () => {
    const { Debt } = globalThis.backend.debt
    await Debt.CreateDebtItem(null, 5, '1000', '25', '50', '19.99', 'Visa', 'Credit Card')
    await Debt.CreateDebtItem(null, 9, '300', '10', '20', '24.99', 'Store', 'Store Card')
    for (const id of [1, 2]) await globalThis.backend.ledger.Payments.SetBalanceDate(id, '2026-11-30')
  })
  await session.page.reload()
  await appMounted(session.page)
  await session.page.getByLabel('Group by Type').uncheck()
})

after(async () => {
  await session?.close()
  await browser?.close()
  await host?.stop()
  await rm(home, { recursive: true, force: true })
})

const stored = async (name) => (await session.page.evaluate(() => globalThis.backend.debt.Debt.RetrieveDebts()))
  .find((debt) => debt.name === name)

// Opens the Edit dialog of `name` and chooses `file` through its Import statement button.
async function importFile(name, fileName, buffer) {
  const { page } = session
  await page.getByRole('button', { name: `Edit ${name}`, exact: true }).click()
  const edit = page.getByRole('dialog', { name: 'Edit Bill' })
  await edit.locator('.debt-ledger').waitFor()
  const chooser = page.waitForEvent('filechooser')
  await edit.getByRole('button', { name: `Import statement into ${name}` }).click()
  await (await chooser).setFiles({ name: fileName, mimeType: 'application/octet-stream', buffer })
  const dialog = page.getByRole('dialog', { name: `Import a statement into ${name}` })
  await dialog.waitFor()
  return { edit, dialog }
}

// Chooses the header cell `name` in the select of a CSV column from the keyboard: Enter opens
// its list, the option takes the focus and Enter picks it.
async function pickColumn(dialog, field, name) {
  const { page } = session
  await dialog.locator(`.import-column-${field} input`).focus()
  await page.keyboard.press('Enter')
  const option = page.locator('.v-select__content .v-list-item', { hasText: name })
  await option.waitFor()
  await option.focus()
  await page.keyboard.press('Enter')
  await page.locator('.v-select__content').waitFor({ state: 'hidden' })
}

const lineCells = (dialog) => dialog.locator('.import-line').evaluateAll((rows) =>
  rows.map((row) => [...row.cells].map((cell) => cell.innerText.trim())))

test('an OFX statement is shown, imported once, and its entries listed under their import', async () => {
  const { page } = session
  const { edit, dialog } = await importFile('Visa', 'december.ofx', decemberOfx())
  await dialog.locator('.import-line').first().waitFor()
  assert.equal(await dialog.locator('.import-account').innerText(), 'Card ending 4444')
  // The café's payee is decoded from Windows-1252; its line, on the balance date, is counted in it.
  assert.deepEqual(await lineCells(dialog), [
    ['30 November 2026', 'CAFÉ MÜNCHEN (Frühstück)', 'Purchase', '-$45.00', 'Counted in the balance of 30 November'],
    ['5 December 2026', 'PAYMENT - THANK YOU', 'Payment', '$250.00', ''],
    ['10 December 2026', 'H&M STORE 0042', 'Purchase', '-$12.50', ''],
    ['20 December 2026', 'LATE PAYMENT', 'Fee', '-$35.00', ''],
    ['31 December 2026', 'INTEREST CHARGE', 'Interest', '-$23.47', ''],
  ])
  assert.equal(await dialog.locator('.import-statement-balance').innerText(), 'Statement balance $820.97 on 31 December 2026')
  assert.equal(await dialog.locator('.import-after').innerText(), 'After the import the ledger says $820.97 owed on 31 December 2026.')
  // Nothing is written before Import.
  assert.equal((await stored('Visa')).total, '1000')

  await dialog.getByRole('button', { name: 'Import 4 entries' }).click()
  await dialog.locator('.import-result').filter({ hasText: 'Imported 4 entries into Visa; balance $820.97 on 31 December ' +
    '2026, as the statement says.' }).waitFor()
  assert.equal((await stored('Visa')).total, '820.97')
  await dialog.getByRole('button', { name: 'Close' }).click()
  await dialog.waitFor({ state: 'hidden' })

  // The Edit dialog's ledger after: the stored balance, the newest entries, then all of them.
  assert.equal(await edit.getByLabel('Total Amount').inputValue(), '820.97')
  await edit.locator('.ledger-newest tbody tr').first().filter({ hasText: 'Statement' }).waitFor()
  assert.deepEqual(await edit.locator('.ledger-newest tbody tr').evaluateAll((rows) =>
    rows.map((row) => [...row.cells].map((cell) => cell.innerText.trim()))), [
    ['31 December 2026', 'Statement', '$0.00', '$820.97'],
    ['31 December 2026', 'Interest', '$23.47', '$820.97'],
    ['20 December 2026', 'Charge', '$35.00', '$797.50'],
    ['10 December 2026', 'Charge', '$12.50', '$762.50'],
    ['5 December 2026', 'Payment', '$250.00', '$750.00'],
  ])
  await edit.getByRole('button', { name: 'All entries of Visa' }).click()
  const all = page.getByRole('dialog', { name: 'Ledger of Visa: all entries' })
  await all.locator('.ledger-all-import').filter({ hasText: 'Statement of 31 December 2026, 4 entries' }).waitFor()
  assert.deepEqual(await all.locator('tbody tr').evaluateAll((rows) =>
    rows.map((row) => [...row.cells].map((cell) => cell.innerText.trim()))), [
    ['Statement of 31 December 2026, 4 entries'],
    ['31 December 2026', 'Statement', '', '$0.00', '$0.00', '$820.97'],
    ['31 December 2026', 'Interest', 'INTEREST CHARGE', '$23.47', '$0.00', '$820.97'],
    ['20 December 2026', 'Charge', 'LATE PAYMENT', '$35.00', '$0.00', '$797.50'],
    ['10 December 2026', 'Charge', 'H&M STORE 0042', '$12.50', '$0.00', '$762.50'],
    ['5 December 2026', 'Payment', 'PAYMENT - THANK YOU', '$250.00', '$0.00', '$750.00'],
  ])

  // At the window's starting size the dialog spans the window and each entry keeps to one line
  // (measured once its opening transition is over).
  await page.waitForFunction(() => !document.querySelector('.v-overlay-container [class*="-transition-enter"]'))
  const layout = await all.evaluate((card) => {
    const table = card.querySelector('.ledger-all-table .v-table__wrapper')
    const heights = [...card.querySelectorAll('.ledger-all-entry')].map((row) => row.getBoundingClientRect().height)
    return { width: card.getBoundingClientRect().width, window: window.innerWidth, overflow: table.scrollWidth - table.clientWidth,
      tallest: Math.max(...heights), shortest: Math.min(...heights) }
  })
  await page.screenshot({ path: path.join(process.env.TALLOWIN_SCREENSHOTS ?? home, 'all-entries.png') })
  assert.ok(layout.width >= layout.window - 60, `the dialog is ${layout.width} px wide in a window of ${layout.window}`)
  assert.equal(layout.overflow, 0)
  assert.equal(layout.tallest, layout.shortest)
  await page.keyboard.press('Escape')
  await all.waitFor({ state: 'hidden' })
  await edit.getByRole('button', { name: 'Cancel' }).click()
  await edit.waitFor({ state: 'hidden' })
  assert.deepEqual(pageErrorTexts(session.pageErrors), [])
})

test('the same file again brings nothing new, and Undo takes the whole import back', async () => {
  const { page } = session
  const { edit, dialog } = await importFile('Visa', 'december.ofx', decemberOfx())
  await dialog.locator('.import-line').first().waitFor()
  const marks = await dialog.locator('.import-line-mark').allInnerTexts()
  // The import moved the balance date to the statement's: the café stays out.
  assert.deepEqual(marks, ['Counted in the balance of 31 December', 'Already imported', 'Already imported',
    'Already imported', 'Already imported'])
  const button = dialog.locator('.import-confirm')
  assert.equal((await button.textContent()).trim(), 'Import 0 entries')
  assert.equal(await button.isDisabled(), true)
  await dialog.locator('.import-refused').filter({ hasText: 'Nothing in this statement is new to Visa.' }).waitFor()
  await dialog.getByRole('button', { name: 'Cancel' }).click()
  await dialog.waitFor({ state: 'hidden' })

  await edit.getByRole('button', { name: 'Undo the latest entry of Visa' }).click()
  await edit.locator('.debt-payments-none').waitFor()
  assert.equal(await edit.getByLabel('Total Amount').inputValue(), '1000')
  assert.equal(Number((await stored('Visa')).total), 1000)
  await edit.getByRole('button', { name: 'Cancel' }).click()
  await edit.waitFor({ state: 'hidden' })
  assert.deepEqual(pageErrorTexts(session.pageErrors), [])
})

test('a CSV\'s guessed columns and date order are shown and changed, then its lines imported', async () => {
  const { page } = session
  const { edit, dialog } = await importFile('Store', 'store.csv', storeCsv())
  await dialog.locator('.import-line').first().waitFor()
  const shown = (key) => dialog.locator(`.import-column-${key} .v-select__selection-text`).innerText()
  assert.deepEqual(await Promise.all(['date', 'description', 'memo', 'amount', 'debit', 'credit'].map(shown)),
    ['Date', 'Description', 'None', 'None', 'Debit', 'Credit'])
  // Both dates read either way: the page asks, month/day until the user says otherwise.
  const order = dialog.getByRole('radiogroup')
  assert.equal(await order.getByRole('radio', { name: 'Month, then day' }).isChecked(), true)
  assert.deepEqual((await lineCells(dialog)).map((cells) => cells[0]), ['1 December 2026', '2 December 2026'])
  await order.getByRole('radio', { name: 'Day, then month' }).check()
  await dialog.locator('.import-line').first().filter({ hasText: '12 January 2026' }).waitFor()
  assert.deepEqual(await dialog.locator('.import-line-mark').allInnerTexts(),
    ['Counted in the balance of 30 November', 'Counted in the balance of 30 November'])
  assert.equal(await dialog.locator('.import-confirm').isDisabled(), true)
  await order.getByRole('radio', { name: 'Month, then day' }).check()
  await dialog.locator('.import-line').first().filter({ hasText: '1 December 2026' }).waitFor()

  // The description from another column: the lines read again, described by their debits.
  await pickColumn(dialog, 'description', 'Debit')
  await dialog.locator('.import-line-description').first().filter({ hasText: /^40\.00$/ }).waitFor()
  await pickColumn(dialog, 'description', 'Description')
  await dialog.locator('.import-line-description').first().filter({ hasText: 'GARDEN CENTRE, NORTH' }).waitFor()

  await dialog.getByRole('button', { name: 'Import 2 entries' }).click()
  // 300.00 + 40.00 - 15.00; the file has no closing balance.
  await dialog.locator('.import-result').filter({ hasText: 'Imported 2 entries into Store; balance $325.00 on 2 December 2026.' })
    .waitFor()
  await dialog.getByRole('button', { name: 'Close' }).click()
  assert.equal(await edit.getByLabel('Total Amount').inputValue(), '325')
  await edit.getByRole('button', { name: 'Cancel' }).click()
  await edit.waitFor({ state: 'hidden' })
  assert.equal((await stored('Store')).total, '325.00')
  assert.deepEqual(pageErrorTexts(session.pageErrors), [])
})

test('a debt without entries starts its ledger from the statement, its typed balance superseded', async () => {
  const { page } = session
  // Gold's balance is dated the day it was added, after every line: they are all counted in it.
  await page.evaluate(() => globalThis.backend.debt.Debt.CreateDebtItem(null, 3, '700', '25', '50', '19.99', 'Gold', 'Credit Card'))
  await page.reload()
  await appMounted(page)
  await page.getByLabel('Group by Type').uncheck()
  const { edit, dialog } = await importFile('Gold', 'december.ofx', decemberOfx())
  await dialog.locator('.import-line').first().waitFor()
  assert.equal(await dialog.locator('.import-confirm').isDisabled(), true)
  // The file's own start: 820.97 less what its lines add (-45.00 + 250.00 - 12.50 - 35.00 - 23.47).
  assert.equal(await dialog.locator('.import-start-detail').innerText(), 'Its balance becomes $955.00 on 29 November ' +
    '2026, the balance the file implies, and every line is posted; the $700.00 typed by hand is superseded.')
  await dialog.getByRole('checkbox', { name: "Start Gold's ledger from this statement" }).check()
  await dialog.getByRole('button', { name: 'Import 5 entries' }).click()
  await dialog.locator('.import-result').filter({ hasText: 'Imported 5 entries into Gold; balance $820.97 on 31 December ' +
    "2026, as the statement says. Gold's ledger now starts from this statement; the balance typed by hand is superseded." })
    .waitFor()
  await dialog.getByRole('button', { name: 'Close' }).click()
  assert.equal(await edit.getByLabel('Total Amount').inputValue(), '820.97')
  await edit.getByRole('button', { name: 'Cancel' }).click()
  await edit.waitFor({ state: 'hidden' })
  assert.equal((await stored('Gold')).total, '820.97')
  assert.deepEqual(pageErrorTexts(session.pageErrors), [])
})

test('a file that cannot be read is refused in the dialog, and nothing is written', async () => {
  const { page } = session
  const before = await stored('Visa')
  const { edit, dialog } = await importFile('Visa', 'broken.ofx', Buffer.from('OFXHEADER:100\r\n\r\n<OFX><SIGNONMSGSRSV1></OFX>\r\n'))
  await dialog.getByRole('alert').filter({ hasText: 'This file is not an OFX statement: no transaction list was found.' })
    .waitFor()
  assert.equal(await dialog.locator('.import-confirm').isDisabled(), true)
  await page.keyboard.press('Escape')
  await dialog.waitFor({ state: 'hidden' })
  await edit.getByRole('button', { name: 'Cancel' }).click()
  assert.deepEqual(await stored('Visa'), before)
  assert.deepEqual(pageErrorTexts(session.pageErrors), [])
})
