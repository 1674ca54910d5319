// The Payoff Plan card against the real native planner: seeded debts, each strategy's
// summary, a budget change, the solver, the exported CSV read back, and the choices kept
// across a restart of the host.
import { after, before, test } from 'node:test'
import assert from 'node:assert/strict'
import { readFile, rm, stat } from 'node:fs/promises'
import path from 'node:path'
import { addDebts, makeTempHome, monthFromNow, monthTitle, openPage, startHost, pageErrorTexts } from './harness.mjs'

delete process.env.XDG_CONFIG_HOME  // the choices go to the temporary home's .config

let home
let host
let page
let pageErrors
let closeBrowser

const debts = [
  ['Card', '4820.55', '120', '200', '22.99'],
  ['Car loan', '13400', '260', '300', '6.4'],
  ['Student loan', '27850.10', '300', '300', '4.99'],
  ['Store "Big", Inc', '640', '35', '100', '26.99'],
  ['Medical', '1200', '50', '120', '0'],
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

// The native answer for the card's request, asked directly through the bridge.
function nativePlan(request) {
  return page.evaluate(async (asked) => JSON.parse(await globalThis.backend.plan.Planner.Plan(JSON.stringify(asked))),
    request)
}

const money = (amount) => `$${Number(amount).toLocaleString('en-US', { minimumFractionDigits: 2 })}`

async function expectSummary(request) {
  const { plan } = await nativePlan(request)
  const expected = `You are debt-free in ${monthTitle(plan.debtFree)} after ${plan.months} payments, ` +
    `paying ${money(plan.interest)} in interest.`
  await page.locator('.plan-summary').filter({ hasText: expected }).waitFor({ timeout: 10000 })
  return plan
}

test('each strategy shows its own summary and the comparison lists every way of paying', async () => {
  const plans = {}
  for (const [value, title] of [['snowball', 'Snowball'], ['interest', 'Highest interest'], ['avalanche', 'Avalanche']]) {
    await page.getByRole('radio', { name: new RegExp(`^${title}`) }).check()
    plans[value] = await expectSummary({ strategy: value, budget: '' })
  }
  assert.equal((await nativePlan({ budget: '' })).budget, '1020.00')  // the actual payments
  const rows = await page.locator('.plan-compare tbody tr td:first-child').allInnerTexts()
  assert.deepEqual(rows, ['Avalanche', 'Snowball', 'Highest interest', 'Minimums only', 'Current payments'])
  assert.ok(plans.avalanche.months > 47, 'with interest the plan takes longer than the 47 payments of the totals')
  const summary = await page.locator('.plan-summary').innerText()
  assert.match(summary, /Against paying only the minimums it saves \$[\d,.]+ of interest/)
  const label = await page.locator('.plan-chart').getAttribute('aria-label')
  assert.ok(label.endsWith(summary), label)
})

test('a budget typed into the field recalculates the plan', async () => {
  await page.getByLabel('Monthly budget').fill('2000')
  await expectSummary({ strategy: 'avalanche', budget: '2000' })
  await page.locator('.plan-chart canvas[data-drawn-for="2000.00"]').waitFor()
  await page.getByLabel('Monthly budget').fill('500')
  await page.locator('.plan-refusal').filter({ hasText: 'The budget of 500.00 is 265.00 short of the minimum payments' })
    .waitFor()
  await page.getByLabel('Monthly budget').fill('1020')
  await expectSummary({ strategy: 'avalanche', budget: '1020' })
})

// The plans the slider keeps for the budgets around the one shown are the native planner's own
// answers at each budget, and a step onto one draws it without asking again.
test('slider steps draw the planner\'s own plan at each budget, from those asked around it', async () => {
  await page.getByLabel('Monthly budget').fill('2000')
  await expectSummary({ strategy: 'avalanche', budget: '2000' })
  const request = { strategy: 'avalanche', extras: [], start: monthFromNow(0), schedule: 'series' }
  const [listed, single] = await page.evaluate(async (asked) => {
    const planner = globalThis.backend.plan.Planner
    const listed = JSON.parse(await planner.Plans(JSON.stringify(asked), '["2001.00","2002.00","500.00"]'))
    const single = []
    for (const budget of ['2001.00', '2002.00']) single.push(JSON.parse(await planner.Plan(JSON.stringify({ ...asked, budget }))))
    return [listed, single]
  }, request)
  assert.deepEqual(listed, [...single, null])  // 500.00 is short of the minimums
  await page.evaluate(() => {
    const planner = globalThis.backend.plan.Planner
    const plan = planner.Plan
    globalThis.budgetsPlanned = []
    planner.Plan = (text) => {
      globalThis.budgetsPlanned.push(JSON.parse(text).budget)
      return plan(text)
    }
  })
  const slider = page.locator('.plan-budget-slider [role="slider"]')
  await slider.focus()
  for (const budget of ['2001.00', '2002.00', '2003.00']) {
    await page.waitForTimeout(200)  // the plans around have come
    const planned = await page.evaluate(() => globalThis.budgetsPlanned.length)
    await page.keyboard.press('ArrowRight')
    await page.locator(`.plan-chart canvas[data-drawn-for="${budget}"]`).waitFor()
    assert.equal(await page.evaluate(() => globalThis.budgetsPlanned.length), planned, `the page asked for ${budget}`)
    await expectSummary({ strategy: 'avalanche', budget })
  }
  await page.getByLabel('Monthly budget').fill('1020')
  await expectSummary({ strategy: 'avalanche', budget: '1020' })
})

test('the solver finds the budget for a month and offers to use it', async () => {
  const { plan } = await nativePlan({ strategy: 'avalanche', budget: '1020' })
  const target = `${Number(plan.debtFree.slice(0, 4)) - 1}${plan.debtFree.slice(4)}`  // a year sooner
  await page.getByLabel('Debt-free by').fill(target)
  await page.getByRole('button', { name: 'Find budget' }).click()
  const budget = await page.evaluate(async (month) => JSON.parse(await globalThis.backend.plan.Planner.BudgetFor(
    JSON.stringify({ strategy: 'avalanche', budget: '1020', extras: [] }), month)).budget, target)
  await page.locator('.plan-solved').filter({ hasText: `A budget of ${money(budget)} a month makes you debt-free by ${monthTitle(target)}.` }).waitFor()
  await page.getByRole('button', { name: 'Use this budget' }).click()
  assert.equal(await page.getByLabel('Monthly budget').inputValue(), budget)
  const solved = await expectSummary({ strategy: 'avalanche', budget })
  assert.ok(solved.debtFree <= target)
})

test('the exported plan reads back as one row per month and debt', async () => {
  const [download] = await Promise.all([page.waitForEvent('download'), page.getByRole('button', { name: 'Export plan' }).click()])
  assert.equal(download.suggestedFilename(), 'debt-plan.csv')
  const text = await readFile(await download.path(), 'utf8')
  const rows = parseCsv(text)
  const answer = await nativePlan({ strategy: 'avalanche', budget: await page.getByLabel('Monthly budget').inputValue() })
  assert.deepEqual(rows[0], ['Month', 'Date', 'Debt', 'Payment', 'Interest', 'Balance'])
  assert.equal(rows.length - 1, answer.schedule.length * answer.debts.length)
  assert.deepEqual(rows[4], ['1', answer.start, 'Store "Big", Inc', answer.schedule[0].payments[3],
    answer.schedule[0].interest[3], answer.schedule[0].balances[3]])
  assert.ok(text.endsWith('\r\n'))
})

test('the choices survive a restart of the host', async () => {
  await page.getByRole('radio', { name: /^Custom/ }).check()
  await page.getByRole('button', { name: 'Move Medical up' }).click()
  const second = monthFromNow(1)
  await page.getByLabel('In month').fill(second)
  await page.getByLabel('Extra amount').fill('750')
  await page.getByRole('button', { name: 'Add extra' }).click()
  await page.getByLabel('Monthly budget').fill('1500')
  const order = await page.locator('.plan-order .v-list-item-title').allInnerTexts()
  assert.deepEqual(order, ['1. Card', '2. Car loan', '3. Student loan', '4. Medical', '5. Store "Big", Inc'])
  const saved = path.join(home, '.config', 'tallowin', 'plan.json')
  await waitFor(async () => (await readFile(saved, 'utf8').catch(() => '')).includes('1500'))
  assert.equal((await stat(saved)).mode & 0o777, 0o600)

  await closeBrowser()
  await host.stop()
  host = await startHost({ home })
  await open()
  assert.equal(await page.getByRole('radio', { name: /^Custom/ }).isChecked(), true)
  assert.deepEqual(await page.locator('.plan-order .v-list-item-title').allInnerTexts(), order)
  assert.equal(await page.getByLabel('Monthly budget').inputValue(), '1500')
  await page.locator('.plan-extra').filter({ hasText: `In ${monthTitle(second)}: $750` }).waitFor()
  await expectSummary({ strategy: 'custom', budget: '1500', order: [1, 2, 3, 5, 4], extras: [{ month: second, amount: '750' }] })
  assert.deepEqual(JSON.parse(await readFile(saved, 'utf8')).extras, [{ month: second, amount: '750' }])
  assert.deepEqual(pageErrorTexts(pageErrors), [])
})

async function waitFor(condition, timeoutMs = 10000) {
  const end = Date.now() + timeoutMs
  while (!(await condition())) {
    if (Date.now() > end) throw new Error('timed out')
    await new Promise((resolve) => setTimeout(resolve, 100))
  }
}

// RFC 4180 records: quoted fields may hold commas, doubled quotes and line breaks.
function parseCsv(text) {
  const rows = []
  let row = []
  let field = ''
  let quoted = false
  for (let i = 0; i < text.length; i++) {
    const c = text[i]
    if (quoted) {
      if (c === '"' && text[i + 1] === '"') field += text[++i]
      else if (c === '"') quoted = false
      else field += c
    } else if (c === '"') quoted = true
    else if (c === ',') { row.push(field); field = '' }
    else if (c === '\r' && text[i + 1] === '\n') { row.push(field); rows.push(row); row = []; field = ''; i++ }
    else field += c
  }
  return rows
}
