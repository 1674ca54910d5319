// A debt's terms in the Payoff Plan card against the real native planner: set in the Terms
// dialog, shown as the statement's two figures in the debt's row, kept across a reload; a
// debt left out and brought back; a budget change that falls short of the minimums.
import { after, before, test } from 'node:test'
import assert from 'node:assert/strict'
import { readFile, rm } from 'node:fs/promises'
import path from 'node:path'
import { addDebts, makeTempHome, monthFromNow, monthTitle, openPage, startHost, pageErrorTexts } from './harness.mjs'

delete process.env.XDG_CONFIG_HOME  // the choices go to the temporary home's .config

let home
let host
let page
let pageErrors
let closeBrowser

// name, total, minimum, actual, rate
const debts = [
  ['Card', '1000', '20', '60', '17'],
  ['Mortgage', '150000', '900', '900', '4.5'],
  ['Store', '1500', '100', '100', '24'],
]

async function open() {
  ;({ page, pageErrors, close: closeBrowser } = await openPage(host.url))
  await page.locator('.plan-summary').waitFor()
}

before(async () => {
  home = await makeTempHome()
  host = await startHost({ home })
  await open()
  await addDebts(page, debts)
  await page.reload()
  await page.locator('.plan-summary').filter({ hasText: 'debt-free in' }).waitFor()
})

after(async () => {
  await closeBrowser?.()
  await host?.stop()
  await rm(home, { recursive: true, force: true })
})

const row = (name) => page.locator('.plan-debts tbody tr').filter({ has: page.getByRole('button', { name: `Terms of ${name}` }) })
const dialog = () => page.getByRole('dialog', { name: /^Terms of/ })
const savedChoices = () => readFile(path.join(home, '.config', 'tallowin', 'plan.json'), 'utf8').catch(() => '')

async function waitFor(condition, timeoutMs = 10000) {
  const end = Date.now() + timeoutMs
  while (!(await condition())) {
    if (Date.now() > end) throw new Error('timed out')
    await new Promise((resolve) => setTimeout(resolve, 100))
  }
}

test('terms set in the dialog show the statement figures and come back after a reload', async () => {
  // With its fixed minimum of 20.00 the card shows the figures of that minimum.
  await row('Card').locator('.plan-statement').first().filter({ hasText: 'Minimums only:' }).waitFor()
  const terms = page.getByRole('button', { name: 'Terms of Card' })
  await terms.click()
  await dialog().waitFor()
  // The focus starts in the dialog, on its first field.
  await waitFor(() => page.evaluate(() => document.activeElement?.closest('[role="dialog"]') !== null))
  await dialog().getByRole('radio', { name: 'Percent of balance' }).check()
  await dialog().getByLabel('Percent', { exact: true }).fill('2')
  await dialog().getByLabel('Floor').fill('20')
  await dialog().getByRole('button', { name: 'Save' }).click()
  await dialog().waitFor({ state: 'hidden' })
  // 1,000.00 at 17% paying "2% or $20": 88 months and 750.66 of interest; 35.66 a month
  // clears it in 36 months (worked out in tests/plan/plan_terms_test.cpp).
  const figures = ['Minimums only: 7 years 4 months, $1,750.66', 'Clear in 36 months: $35.66 a month, $1,283.41']
  await row('Card').locator('.plan-statement').filter({ hasText: figures[0] }).waitFor()
  assert.deepEqual(await row('Card').locator('.plan-statement').allInnerTexts(), figures)
  assert.equal(await page.evaluate(() => document.activeElement?.getAttribute('aria-label')), 'Terms of Card')
  // Kept with the debt, not in the plan's choices.
  const stored = () => page.evaluate(async () => JSON.parse(await globalThis.backend.terms.Terms.Read()))
  await waitFor(async () => JSON.stringify(await stored()).includes('"percent":"2"'))
  assert.deepEqual(Object.values(await stored()), [{ minimum: { percent: '2', floor: '20', plusInterest: false } }])
  assert.equal((await savedChoices()).includes('"percent"'), false)

  await page.reload()
  await row('Card').locator('.plan-statement').filter({ hasText: figures[0] }).waitFor()
  assert.deepEqual(await row('Card').locator('.plan-statement').allInnerTexts(), figures)
  await page.getByRole('button', { name: 'Terms of Card' }).click()
  await dialog().waitFor()
  assert.equal(await dialog().getByRole('radio', { name: 'Percent of balance' }).isChecked(), true)
  assert.equal(await dialog().getByLabel('Percent', { exact: true }).inputValue(), '2')
  assert.equal(await dialog().getByLabel('Floor').inputValue(), '20')
  // Escape closes it as it closes the other dialogs, changing nothing, the focus back on its button.
  await page.keyboard.press('Escape')
  await dialog().waitFor({ state: 'hidden' })
  assert.equal(await page.evaluate(() => document.activeElement?.getAttribute('aria-label')), 'Terms of Card')
})

test('an intro rate with deferred interest changes the store card\'s figures', async () => {
  const before = await row('Store').locator('.plan-statement').first().innerText()
  await page.getByRole('button', { name: 'Terms of Store' }).click()
  await dialog().waitFor()
  await dialog().getByLabel('Introductory rate').check()
  await dialog().getByLabel('Intro rate').fill('0')
  await dialog().getByLabel('Until').fill(monthFromNow(11))
  await dialog().getByText(`0% until ${monthTitle(monthFromNow(11))}`).waitFor()
  await dialog().getByLabel('deferred interest').check()
  await dialog().getByRole('button', { name: 'Save' }).click()
  // 1,500.00 at 100.00 a month, 0% for a year deferred: 18 months, 263.81 of interest.
  await row('Store').locator('.plan-statement').filter({ hasText: 'Minimums only: 1 year 6 months, $1,763.81' }).waitFor()
  assert.notEqual(before, 'Minimums only: 1 year 6 months, $1,763.81')
})

test('a debt left out leaves the plan and the export, and comes back', async () => {
  await page.getByRole('button', { name: 'Terms of Mortgage' }).click()
  await dialog().waitFor()
  await dialog().getByLabel('Leave out of the plan').check()
  await dialog().getByRole('button', { name: 'Save' }).click()
  const bringBack = page.getByRole('button', { name: 'Bring back Mortgage' })
  await bringBack.waitFor()
  assert.match(await page.locator('.plan-left-out').textContent(), /^\s*Left out:\s*Mortgage\s*Bring back\s*$/)
  await page.getByRole('button', { name: 'Terms of Mortgage' }).waitFor({ state: 'detached' })
  // The focus went with the row to the button that brings the debt back.
  await waitFor(() => page.evaluate(() => document.activeElement?.classList.contains('plan-bring-back')))
  const rows = await page.locator('.plan-debts tbody tr td:nth-child(2)').allInnerTexts()
  assert.equal(rows.some((text) => text.includes('Mortgage')), false)

  const [download] = await Promise.all([page.waitForEvent('download'), page.getByRole('button', { name: 'Export plan' }).click()])
  const csv = await readFile(await download.path(), 'utf8')
  assert.equal(csv.includes('Mortgage'), false)
  assert.ok(csv.includes(',Card,'))

  await bringBack.click()
  await page.getByRole('button', { name: 'Terms of Mortgage' }).waitFor()
  assert.equal(await page.locator('.plan-left-out').count(), 0)
  await waitFor(async () => !(await savedChoices()).includes('leftOut'))
})

test('a budget change below the minimums is warned of and kept after a restart', async () => {
  await page.getByLabel('Monthly budget').fill('1500')
  const third = monthFromNow(2)
  await page.getByLabel('From month').fill(third)
  await page.getByLabel('New budget').fill('500')
  await page.getByRole('button', { name: 'Add change' }).click()
  await page.locator('.plan-budget-step').filter({ hasText: `From ${monthTitle(third)}: $500.00` }).waitFor()
  await page.locator('.plan-budget-warning').filter({ hasText: /from payment 3 on, the budget falls short of the minimum payments/ })
    .waitFor()
  await waitFor(async () => (await savedChoices()).includes(`"budgetSteps":[{"month":"${third}"`))

  await closeBrowser()
  await host.stop()
  host = await startHost({ home })
  await open()
  await page.locator('.plan-budget-step').filter({ hasText: `From ${monthTitle(third)}: $500.00` }).waitFor()
  await row('Card').locator('.plan-statement').filter({ hasText: 'Minimums only: 7 years 4 months' }).waitFor()
  await page.getByRole('button', { name: `Remove the budget change from ${monthTitle(third)}` }).click()
  await page.locator('.plan-budget-warning').waitFor({ state: 'detached' })
  assert.deepEqual(pageErrorTexts(pageErrors), [])
})
