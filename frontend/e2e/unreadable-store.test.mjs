// A debt.db the program cannot read is said on the page, never shown as an empty list, and
// never written: the load and every change are refused with the reason.
import { after, before, test } from 'node:test'
import assert from 'node:assert/strict'
import { mkdtemp, readFile, rm, writeFile } from 'node:fs/promises'
import { tmpdir } from 'node:os'
import path from 'node:path'
import { openPage, startHost, pageErrorTexts } from './harness.mjs'

const garbage = Buffer.from('these bytes are not a database\n'.repeat(200))

let home
let database
let host
let page
let pageErrors
let closeBrowser

before(async () => {
  home = await mkdtemp(path.join(tmpdir(), 'tallowin-unreadable-'))
  database = path.join(home, 'debt.db')
  await writeFile(database, garbage)
  host = await startHost({ home })
  ;({ page, pageErrors, close: closeBrowser } = await openPage(host.url))
})

after(async () => {
  await closeBrowser?.()
  await host?.stop()
  await rm(home, { recursive: true, force: true })
})

test('the load problem names the file and why it cannot be read', async () => {
  await page
    .getByText(
      `The debts could not be loaded: ${database} cannot be read: file is not a database. ` +
        'The list shown may be out of date or empty.',
    )
    .waitFor()
})

test('an add is refused with the same reason and the file stays as it was', async () => {
  await page.getByRole('button', { name: 'Add debt' }).click()
  await page.getByLabel('Debt Name').fill('Gym')
  await page.getByLabel('Total Amount').fill('90')
  await page.getByLabel('Due Day').fill('3')
  await page.locator('.v-overlay__content').getByRole('button', { name: 'Save' }).click()

  await page
    .getByText(
      `The debt could not be added: ${database} cannot be read: file is not a database. ` +
        'The list shows what is stored.',
    )
    .waitFor()
  assert.deepEqual(await readFile(database), garbage)
})

test('the page raised no uncaught errors', () => {
  assert.deepEqual(pageErrorTexts(pageErrors), [])
})
