// The money format setting against the real host in Debian's Chromium: chosen in the
// Settings dialog, kept in settings.json and read back after a reload; the table, the totals,
// the plan and the downloaded debts CSV, plan CSV and calendar in EUR/de-DE; a damaged
// settings.json gives US dollars.
import { after, before, test } from 'node:test'
import assert from 'node:assert/strict'
import { execFile } from 'node:child_process'
import { mkdir, readFile, rm, writeFile } from 'node:fs/promises'
import path from 'node:path'
import { fileURLToPath } from 'node:url'
import { promisify } from 'node:util'
import { addDebts, makeTempHome, openPage, pageErrorTexts, startHost } from './harness.mjs'

delete process.env.XDG_CONFIG_HOME  // the settings go to the temporary home's .config

const nbsp = '\u00a0'
const icsEvents = fileURLToPath(new URL('../../tests/plan/ics_events.py', import.meta.url))
const settingsFile = (home) => path.join(home, '.config', 'tallowin', 'settings.json')

let home
let host
let session

before(async () => {
  home = await makeTempHome()
  host = await startHost({ home })
  session = await openPage(host.url)
  await addDebts(session.page, [['Visa', '1234.5', '25', '1000', '0'], ['Car', '0', '0', '0', '0']])
  await session.page.reload()
  await showRows(session.page)
  await session.page.locator('.debts-table td', { hasText: '$1,234.50' }).first().waitFor()
})

// The rows themselves, out of their closed groups.
async function showRows(page) {
  await page.getByText('Total Debt: - $').or(page.getByText('Total Debt: -')).first().waitFor()
  await page.getByRole('checkbox', { name: 'Group by Type' }).uncheck()
}

after(async () => {
  assert.deepEqual(pageErrorTexts(session?.pageErrors ?? []), [])
  await session?.close()
  await host?.stop()
  await rm(home, { recursive: true, force: true })
})

// Closes the Settings dialog with `button`; done once the focus is back on the Settings button
// and no overlay is left over the page.
async function closed(page, button) {
  await button.click()
  await page.waitForFunction(() => document.activeElement?.getAttribute('aria-label') === 'Settings' &&
    !document.querySelector('.v-overlay--active'))
}

async function download(page, button) {
  const [file] = await Promise.all([page.waitForEvent('download'), page.getByRole('button', { name: button }).click()])
  return { name: file.suggestedFilename(), bytes: await readFile(await file.path()) }
}

// Picks `title` in the dialog's select labelled `label`.
async function choose(page, label, title) {
  const field = page.locator('.settings-form .v-input', { has: page.locator('label', { hasText: label }) })
  await field.locator('.v-field').click()
  await page.locator('.v-select__content .v-list-item', { hasText: title }).click()
  await page.locator('.v-select__content').waitFor({ state: 'hidden' })
}

test('never saved, the setting is US dollars in en-US and nothing is written', async () => {
  const { page } = session
  assert.equal(await page.evaluate(() => globalThis.backend.settings.Settings.Read()),
    '{"currency":"USD","locale":"en-US"}')
  assert.equal(await page.locator('.total-debt').innerText(), 'Total Debt: - $1,234.50')
  await assert.rejects(readFile(settingsFile(home)))
})

test('EUR in de-DE is chosen with its sample, saved, and every amount follows', async () => {
  const { page } = session
  await page.getByRole('button', { name: 'Settings' }).click()
  const dialog = page.getByRole('dialog', { name: 'Settings' })
  await dialog.waitFor()
  assert.equal(await dialog.locator('.settings-sample-text').innerText(), '-$1,234.50')
  await choose(page, 'Currency', 'EUR — Euro')
  await dialog.locator('.settings-sample-text', { hasText: '€' }).waitFor()
  assert.equal(await dialog.locator('.settings-locale .v-select__selection-text').innerText(), 'German (Germany) (de-DE)')
  assert.equal(await dialog.locator('.settings-sample-text').textContent(), `-1.234,50${nbsp}€`)
  await closed(page, dialog.getByRole('button', { name: 'Save' }))
  assert.deepEqual(JSON.parse(await readFile(settingsFile(home), 'utf8')), { currency: 'EUR', locale: 'de-DE' })

  await page.locator('.debts-table td', { hasText: `1.234,50${nbsp}€` }).first().waitFor()
  assert.equal(await page.locator('.total-debt').innerText(), `Total Debt: - 1.234,50${nbsp}€`)
  assert.match(await page.locator('.plan-summary').textContent(), /paying 0,00\u00a0€ in interest/)
  assert.equal(await page.locator('.this-month-total th').nth(1).textContent(), `1.000,00${nbsp}€`)
  assert.equal(await page.locator('.plan-budget .v-text-field__suffix').textContent(), '€')
})

test('the setting is read back after a reload', async () => {
  const { page } = session
  await page.reload()
  await showRows(page)
  await page.locator('.debts-table td', { hasText: `1.234,50${nbsp}€` }).first().waitFor()
  await page.getByRole('button', { name: 'Settings' }).click()
  const dialog = page.getByRole('dialog', { name: 'Settings' })
  assert.equal(await dialog.locator('.settings-currency .v-select__selection-text').innerText(), 'EUR — Euro')
  await closed(page, dialog.getByRole('button', { name: 'Cancel' }))
})

test('the downloads in EUR/de-DE: the debts CSV in its money text, the plan CSV naming EUR, the calendar', async () => {
  const { page } = session
  const debts = await download(page, 'Export Debts')
  assert.equal(debts.name, 'debts.csv')
  assert.deepEqual(debts.bytes,
    Buffer.from(`Name,Type,Total,Interest\nVisa,Other,"1.234,50${nbsp}€",N/A\nCar,Other,"0,00${nbsp}€",N/A`))
  const plan = (await download(page, 'Export plan')).bytes.toString('utf8').split('\r\n')
  assert.equal(plan[0], 'Month,Date,Debt,Payment (EUR),Interest (EUR),Balance (EUR)')
  assert.match(plan[1], /^1,\d{4}-\d\d,Visa,1000\.00,0\.00,234\.50$/)
  // Read back by Python's icalendar, which undoes the format's escapes.
  const [calendar] = await Promise.all([page.waitForEvent('download'),
    page.getByRole('button', { name: 'Export calendar' }).click()])
  const { stdout } = await promisify(execFile)('/usr/bin/python3', [icsEvents, await calendar.path()])
  const { events } = JSON.parse(stdout)
  const read = events.map(({ summary, description, alarms }) =>
    [summary, description, alarms[0].description.replace(/ \d{1,2} [A-Z][a-z]+ \d{4}$/, '')])
  const event = (amount, after) =>
    [`Pay Visa ${amount}`, `Balance after this payment: ${after}\nStrategy: Avalanche`, `Pay Visa ${amount}, due`]
  assert.deepEqual(read, [event(`1.000,00${nbsp}€`, `234,50${nbsp}€`), event(`234,50${nbsp}€`, `0,00${nbsp}€`)])
})

test('a damaged settings.json gives US dollars, logged and left in place', async () => {
  const damagedHome = await makeTempHome()
  await mkdir(path.dirname(settingsFile(damagedHome)), { recursive: true })
  await writeFile(settingsFile(damagedHome), '{"currency":"EUR","locale":')
  const damagedHost = await startHost({ home: damagedHome })
  const damaged = await openPage(damagedHost.url)
  try {
    await addDebts(damaged.page, [['Visa', '1234.5', '25', '1000', '0']])
    await damaged.page.reload()
    await damaged.page.getByText('Total Debt: - $1,234.50').waitFor()
    assert.equal(await damaged.page.locator('.total-debt').innerText(), 'Total Debt: - $1,234.50')
    assert.equal(await readFile(settingsFile(damagedHome), 'utf8'), '{"currency":"EUR","locale":')
    assert.match(damagedHost.stderr(), /settings .*settings\.json are damaged; the defaults are used/)
    assert.deepEqual(pageErrorTexts(damaged.pageErrors), [])
  } finally {
    await damaged.close()
    await damagedHost.stop()
    await rm(damagedHome, { recursive: true, force: true })
  }
})
