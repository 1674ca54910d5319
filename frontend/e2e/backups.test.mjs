// The backups against the real host in Debian's Chromium: the Backups dialog from the keyboard,
// named for a screen reader and clean under axe in both themes; a backup made now; a restore
// that brings back the debts, entries, notes and plan choices without a reload, and one that is
// refused; everything exported from one home and imported into another; and the undo of a delete.
import { after, before, test } from 'node:test'
import assert from 'node:assert/strict'
import { readdir, readFile, rm, writeFile } from 'node:fs/promises'
import path from 'node:path'
import { appMounted, launchBrowser, makeTempHome, openPage, pageErrorTexts, startHost } from './harness.mjs'
import { auditPage, blocking, focusRing } from './audit.mjs'

// Everything the program keeps goes below the temporary home.
delete process.env.XDG_CONFIG_HOME
delete process.env.XDG_DATA_HOME

const backupsFolder = (home) => path.join(home, '.local', 'share', 'tallowin', 'backups')

let browser
let home
let host
let session
const scratch = []

before(async () => {
  browser = await launchBrowser()
  home = await makeTempHome()
  host = await startHost({ home })
  session = await openPage(host.url, { browser })
  await session.page.evaluate(async (on) => {
    const { debt, ledger, notes, plan } = globalThis.backend
    await debt.Debt.CreateDebtItem(null, 3, '1000', '25', '100', '19.99', 'Visa', 'Credit Card')
    await debt.Debt.CreateDebtItem(null, 20, '8000', '150', '200', '4', 'Car', 'Car Loan')
    const [visa, car] = await debt.Debt.RetrieveDebts()
    const post = (entry) => ledger.Payments.Post(JSON.stringify({ on, ...entry }))
    await post({ kind: 'payment', debtId: visa.id, amount: '100.00' })
    await post({ kind: 'payment', debtId: car.id, amount: '200.00' })
    await post({ kind: 'charge', debtId: car.id, amount: '45.10', note: 'tyres' })
    await notes.Note.UpdateNotesBody('Before the restore: call the bank ✓')
    await plan.Planner.SaveChoices(JSON.stringify({ strategy: 'snowball', budget: '300.00', order: [], extras: [] }))
  }, today())
  await reloadPage()
})

after(async () => {
  assert.deepEqual(pageErrorTexts(session?.pageErrors ?? []), [])
  await session?.close()
  await browser?.close()
  await host?.stop()
  for (const folder of [home, ...scratch]) await rm(folder, { recursive: true, force: true })
})

// The local day, YYYY-MM-DD: ledger entries may be dated from the day a debt was added to today.
function today() {
  const now = new Date()
  return `${now.getFullYear()}-${String(now.getMonth() + 1).padStart(2, '0')}-${String(now.getDate()).padStart(2, '0')}`
}

// The page as it first shows, its rows out of their groups.
async function reloadPage(page = session.page) {
  await page.reload()
  await appMounted(page)
  await page.getByLabel('Group by Type').uncheck()
}

const rowNames = (page) => page.locator('.debts-table tbody tr.v-data-table__tr td:nth-child(1)').allInnerTexts()
const stored = (page) => page.evaluate(() => globalThis.backend.debt.Debt.RetrieveDebts())
const focusedName = (page) => page.evaluate(() => {
  const el = document.activeElement
  return el.getAttribute('aria-label') || el.textContent.trim()
})

// Waits up to five seconds for `read` to give `wanted`.
async function eventually(read, wanted) {
  let value
  for (let tries = 0; tries < 50; tries++) {
    value = await read()
    if (JSON.stringify(value) === JSON.stringify(wanted)) return
    await new Promise((resolve) => setTimeout(resolve, 100))
  }
  assert.deepEqual(value, wanted)
}

const dialogOf = (page) => page.getByRole('dialog', { name: 'Backups' })
const listRows = (page) => dialogOf(page).locator('.backups-list tbody tr')
const cells = async (row) => (await row.locator('td').allTextContents()).map((text) => text.trim())

async function openBackups(page) {
  await page.getByRole('button', { name: 'Backups' }).click()
  await dialogOf(page).locator('.backups-list, .backups-none').first().waitFor()
}

async function closeBackups(page) {
  await page.keyboard.press('Escape')
  await page.waitForFunction(() => document.activeElement?.textContent.trim() === 'Backups' &&
    !document.querySelector('.v-overlay--active'))
}

async function setTheme(page, theme) {
  const button = page.getByRole('button', { name: theme === 'dark' ? 'light theme' : 'dark theme' })
  if (!(await button.isVisible())) await page.getByRole('button', { name: /theme/ }).click()
}

test('the dialog, from the keyboard: the day\'s backup listed, one made now, named and clean in both themes', async () => {
  const { page } = session
  // Tab reaches the button beside the exports, and Enter opens the dialog on "Back up now".
  await page.getByRole('button', { name: 'Export payments' }).focus()
  await page.keyboard.press('Tab')
  assert.equal(await focusedName(page), 'Backups')
  await page.keyboard.press('Enter')
  const dialog = dialogOf(page)
  await dialog.locator('.backups-list').waitFor()
  await eventually(() => focusedName(page), 'Back up now')
  assert.equal(await dialog.getByRole('table', { name: 'Backups, newest first' }).count(), 1)
  // The host made the day's backup of the empty home when it started.
  const [, ...daily] = await cells(listRows(page).last())
  assert.deepEqual(daily, ['Daily', '0', '0', 'Restore'])

  await page.keyboard.press('Enter')
  await dialog.getByRole('status').filter({ hasText: 'Backed up 2 debts and 3 entries.' }).waitFor()
  const [time, ...rest] = await cells(listRows(page).first())
  assert.deepEqual(rest, ['Asked for', '2', '3', 'Restore'])
  assert.match(time, /^\d{1,2} [A-Z][a-z]+ \d{4}, \d\d:\d\d:\d\d$/)
  assert.equal(await listRows(page).first().getByRole('button').getAttribute('aria-label'),
    `Restore the backup of ${time}`)
  // The whole dialog is reached with Tab and kept inside it. The round ends at a control met
  // before, told by the element rather than its name: the day's backup and the one just made
  // fall in the same second when the test runs quickly, and their Restore buttons then share
  // a name.
  const reached = []
  for (let presses = 0; presses < 20; presses++) {
    await page.keyboard.press('Tab')
    const control = await focusRing(page)
    assert.ok(control, 'Tab left the dialog')
    const metBefore = await page.evaluate(() => {
      const met = document.activeElement.dataset.tabRound === 'met'
      document.activeElement.dataset.tabRound = 'met'
      return met
    })
    if (metBefore) break
    reached.push(control.name)
    assert.ok(control.ring >= 3, `the focus ring of "${control.name}" is faint`)
  }
  for (const name of [`Restore the backup of ${time}`, 'Back up now', 'Export everything', 'Import...', 'Close']) {
    assert.ok(reached.includes(name), `Tab does not reach "${name}" (${reached.join(', ')})`)
  }
  await closeBackups(page)

  for (const theme of ['light', 'dark']) {
    await setTheme(page, theme)
    await openBackups(page)
    await page.waitForTimeout(400) // the dialog's animation
    assert.deepEqual(blocking(await auditPage(page)), [], theme)
    await listRows(page).first().getByRole('button').click()
    await page.getByRole('alertdialog').waitFor()
    await page.waitForTimeout(400)
    assert.deepEqual(blocking(await auditPage(page)), [], `${theme}, the question`)
    await page.keyboard.press('Escape')
    await page.getByRole('alertdialog').waitFor({ state: 'hidden' })
    await closeBackups(page)
  }
})

test('a restore asks, naming the backup, then brings back debts, entries, notes and choices without a reload', async () => {
  const { page } = session
  const before = await stored(page)
  // What changes after the backup: a debt added, one paid, other notes and choices.
  await page.evaluate(async (on) => {
    const { debt, ledger, notes, plan } = globalThis.backend
    await debt.Debt.CreateDebtItem(null, 1, '90', '30', '30', '0', 'Gym', 'Other')
    const visa = (await debt.Debt.RetrieveDebts()).find((bill) => bill.name === 'Visa')
    await ledger.Payments.Post(JSON.stringify({ kind: 'payment', debtId: visa.id, on, amount: '50.00' }))
    await notes.Note.UpdateNotesBody('After the backup')
    await plan.Planner.SaveChoices(JSON.stringify({ strategy: 'avalanche', budget: '', order: [], extras: [] }))
  }, today())
  await reloadPage()
  await eventually(() => rowNames(page).then((names) => names.sort()), ['Car', 'Gym', 'Visa'])
  await page.locator('.notes-section .cm-content', { hasText: 'After the backup' }).waitFor()

  await openBackups(page)
  const asked = listRows(page).filter({ hasText: 'Asked for' }).first()
  const [time] = await cells(asked)
  // Cancel changes nothing.
  await asked.getByRole('button', { name: `Restore the backup of ${time}` }).click()
  const question = page.getByRole('alertdialog', { name: `Restore the backup of ${time}?` })
  await question.waitFor()
  assert.match(await question.innerText(), /Your 3 debts and their payments, kept plans, notes and plan choices will be replaced by the 2 debts and 3 entries of this backup \(asked for\)\./)
  await question.getByRole('button', { name: 'Cancel' }).click()
  await question.waitFor({ state: 'hidden' })
  assert.equal((await stored(page)).length, 3)

  await asked.getByRole('button', { name: `Restore the backup of ${time}` }).click()
  await question.getByRole('button', { name: 'Restore' }).click()
  await dialogOf(page).getByRole('status').filter({ hasText: `Restored the backup of ${time}: 2 debts and 3 entries.` })
    .waitFor()
  // The state before it is itself a backup, first in the list.
  assert.deepEqual((await cells(listRows(page).first())).slice(1), ['Before a restore', '3', '4', 'Restore'])
  await closeBackups(page)

  // The page shows the restored data without a reload.
  await eventually(() => rowNames(page).then((names) => names.sort()), ['Car', 'Visa'])
  assert.deepEqual(await stored(page), before)
  await page.locator('.notes-section .cm-content', { hasText: 'Before the restore: call the bank ✓' }).waitFor()
  await eventually(() => page.getByRole('radio', { name: 'Snowball' }).isChecked(), true)
  await eventually(() => page.getByLabel('Monthly budget').inputValue(), '300.00')
  const visa = before.find((bill) => bill.name === 'Visa')
  const history = await page.evaluate((id) => globalThis.backend.ledger.Payments.History(id), visa.id)
  assert.deepEqual(JSON.parse(history).map((entry) => entry.amount), ['100.00'])
})

test('a restore of a damaged backup is refused in words, and nothing changes', async () => {
  const { page } = session
  const before = await stored(page)
  // The day's backup: its database is no database any more.
  const folders = await readdir(backupsFolder(home))
  const reasons = await Promise.all(folders.map(async (folder) =>
    JSON.parse(await readFile(path.join(backupsFolder(home), folder, 'manifest.json'), 'utf8')).reason))
  const dailies = folders.filter((_, at) => reasons[at] === 'daily')
  assert.equal(dailies.length, 1)
  await writeFile(path.join(backupsFolder(home), dailies[0], 'debt.db'), 'not a database')
  await openBackups(page)
  const daily = listRows(page).filter({ hasText: 'Daily' }).last()
  await daily.getByRole('button').click()
  await page.getByRole('alertdialog').getByRole('button', { name: 'Restore' }).click()
  const refusal = dialogOf(page).getByRole('alert')
  await refusal.waitFor()
  assert.match(await refusal.innerText(), /^The backup \d{4}-\d\d-\d\dT\d\d-\d\d-\d\d is damaged: .+\. Nothing was restored\.$/)
  await closeBackups(page)
  assert.deepEqual(await stored(page), before)
  assert.deepEqual(await rowNames(page).then((names) => names.sort()), ['Car', 'Visa'])
})

test('the delete undo: offered for every debt, reached from the keyboard, gone after ten seconds', async () => {
  const { page } = session
  const car = (await stored(page)).find((bill) => bill.name === 'Car')
  const entries = (id) => page.evaluate(async (id) => JSON.parse(await globalThis.backend.ledger.Payments.History(id)), id)
  const carEntries = await entries(car.id)
  assert.equal(carEntries.length, 2)

  // Deleted with the keyboard: the focus goes from the row that has gone to the offer's Undo.
  await page.getByRole('button', { name: 'Delete Car' }).focus()
  await page.keyboard.press('Enter')
  await eventually(() => focusedName(page), 'OK')
  await page.keyboard.press('Enter')
  const offer = page.locator('.delete-undo')
  await offer.filter({ hasText: 'Deleted Car and its 2 entries.' }).waitFor()
  assert.equal(await page.getByRole('status').filter({ hasText: 'Deleted Car and its 2 entries.' }).count(), 1)
  await eventually(() => focusedName(page), 'Undo')
  await eventually(() => rowNames(page), ['Visa'])
  await page.keyboard.press('Enter')
  await offer.waitFor({ state: 'hidden' })
  await eventually(() => rowNames(page).then((names) => names.sort()), ['Car', 'Visa'])
  assert.deepEqual((await stored(page)).find((bill) => bill.name === 'Car'), car)
  assert.deepEqual(await entries(car.id), carEntries)

  // Left alone, the offer goes after ten seconds, and the debt stays deleted.
  await page.getByRole('button', { name: 'Delete Visa' }).click()
  await page.locator('.delete-confirm').getByRole('button', { name: 'OK' }).click()
  await offer.filter({ hasText: 'Deleted Visa and its 1 entry.' }).waitFor()
  await page.mouse.move(0, 0)
  const shown = Date.now()
  await offer.waitFor({ state: 'hidden', timeout: 20_000 })
  assert.ok(Date.now() - shown >= 8_000, `the offer went after ${Date.now() - shown} ms`)
  // The focus the Delete dialog gave Undo moved on when it went.
  assert.equal(await focusedName(page), 'Add debt')
  assert.deepEqual(await rowNames(page), ['Car'])

  // A debt without entries has its Undo too, without a backup: the same id, the same row.
  await page.evaluate(() => globalThis.backend.debt.Debt.CreateDebtItem(null, 1, '90', '30', '30', '0', 'Gym', 'Other'))
  await reloadPage()
  const gym = (await stored(page)).find((bill) => bill.name === 'Gym')
  const backupsThen = await page.evaluate(async () => JSON.parse(await globalThis.backend.backup.Backups.List()).length)
  await page.getByRole('button', { name: 'Delete Gym' }).click()
  await page.locator('.delete-confirm').getByRole('button', { name: 'OK' }).click()
  await offer.filter({ hasText: /^\s*Deleted Gym\.\s*Undo\s*$/ }).waitFor()
  await eventually(() => rowNames(page), ['Car'])
  await eventually(() => focusedName(page), 'Undo')
  await page.keyboard.press('Enter')
  await eventually(() => rowNames(page).then((names) => names.sort()), ['Car', 'Gym'])
  assert.deepEqual((await stored(page)).find((bill) => bill.name === 'Gym'), gym)
  assert.equal(await page.evaluate(async () => JSON.parse(await globalThis.backend.backup.Backups.List()).length), backupsThen)
  await page.getByRole('button', { name: 'Delete Gym' }).click()
  await page.locator('.delete-confirm').getByRole('button', { name: 'OK' }).click()
  await eventually(() => rowNames(page), ['Car'])
})

test('everything exported from one home is imported into another, after a question; a wrong file is refused', async () => {
  const { page } = session
  await openBackups(page)
  const [file] = await Promise.all([page.waitForEvent('download'),
    dialogOf(page).getByRole('button', { name: 'Export everything' }).click()])
  assert.equal(file.suggestedFilename(), 'tallowin-export.json')
  const exported = await readFile(await file.path(), 'utf8')
  const document = JSON.parse(exported)
  assert.equal(document.format, 'tallowin-export')
  assert.equal(document.version, 1)
  assert.deepEqual(document.debts.map((debt) => debt.name), ['Car'])
  assert.equal(document.notes, 'Before the restore: call the bank ✓')
  await dialogOf(page).getByRole('status').filter({ hasText: 'Saved tallowin-export.json.' }).waitFor()
  await closeBackups(page)

  const otherHome = await makeTempHome()
  scratch.push(otherHome)
  const exportFile = path.join(otherHome, 'tallowin-export.json')
  await writeFile(exportFile, exported)
  const wrongFile = path.join(otherHome, 'notes.json')
  await writeFile(wrongFile, '{"format":"something else","version":1}')
  const other = await startHost({ home: otherHome })
  const moved = await openPage(other.url, { browser })
  try {
    const { page: there } = moved
    await there.getByLabel('Group by Type').uncheck()
    const pickFile = async (name) => {
      await openBackups(there)
      const [chooser] = await Promise.all([there.waitForEvent('filechooser'),
        dialogOf(there).getByRole('button', { name: 'Import...' }).click()])
      await chooser.setFiles(name)
      const question = there.getByRole('alertdialog', { name: `Import ${path.basename(name)}?` })
      await question.waitFor()
      return question
    }

    let question = await pickFile(wrongFile)
    await question.getByRole('button', { name: 'Import' }).click()
    const refusal = dialogOf(there).getByRole('alert')
    await refusal.waitFor()
    assert.equal(await refusal.innerText(),
      'This file is not a Tallowin export: its format is "something else", not "tallowin-export".')
    await closeBackups(there)
    assert.deepEqual(await stored(there), [])

    question = await pickFile(exportFile)
    assert.match(await question.innerText(), /Your 0 debts and their payments, kept plans, notes and plan choices will be replaced by the file's 1 debt and 2 entries/)
    await question.getByRole('button', { name: 'Import' }).click()
    await dialogOf(there).getByRole('status').filter({ hasText: 'Imported tallowin-export.json: 1 debt and 2 entries.' })
      .waitFor()
    assert.deepEqual((await cells(listRows(there).first())).slice(1), ['Before an import', '0', '0', 'Restore'])
    await closeBackups(there)
    await eventually(() => rowNames(there), ['Car'])
    await there.locator('.notes-section .cm-content', { hasText: 'Before the restore: call the bank ✓' }).waitFor()
    await eventually(() => there.getByRole('radio', { name: 'Snowball' }).isChecked(), true)
    assert.deepEqual(await stored(there), await stored(page))
    // And what it exports is the same document.
    assert.equal(await there.evaluate(() => globalThis.backend.backup.Backups.Export()), exported)
    assert.deepEqual(pageErrorTexts(moved.pageErrors), [])
  } finally {
    await moved.close()
    await other.stop()
  }
})
