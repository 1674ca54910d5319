// This month's payments and the calendar export against the real native planner, with the
// page's clock and the host's fixed in February 2027 (a common year: days 29 to 31 fall on
// the 28th): the panel's rows and total, the downloaded debt-payments.ics read back by
// Python's icalendar, and options out of range refused.
import { after, before, test } from 'node:test'
import assert from 'node:assert/strict'
import { execFile } from 'node:child_process'
import { rm } from 'node:fs/promises'
import { fileURLToPath } from 'node:url'
import { promisify } from 'node:util'
import { makeTempHome, openPage, pageErrorTexts, startHost } from './harness.mjs'

delete process.env.XDG_CONFIG_HOME  // the choices go to the temporary home's .config

const icsEvents = fileURLToPath(new URL('../../tests/plan/ics_events.py', import.meta.url))

let home
let host
let session

// [due day, total, minimum, actual, rate, name]
const debts = [
  [31, '1200', '100', '150', '19.99', 'Card'],
  [5, '300', '25', '25', '0', 'Phone, "Mobile"; 📱 هاتف'],
  [0, '200', '50', '50', '0', 'Gym'],
  [29, '5000', '200', '200', '4.5', 'Car'],
  [10, '0', '10', '10', '0', 'Old'],
]

before(async () => {
  home = await makeTempHome()
  host = await startHost({ home, args: ['--today', '2027-02-10'] })
  session = await openPage(host.url)
  await session.page.evaluate(async (rows) => {
    for (const [due, total, min, actual, rate, name] of rows) {
      await globalThis.backend.debt.Debt.CreateDebtItem(null, due, total, min, actual, rate, name, 'Other')
    }
  }, debts)
  await session.page.clock.setFixedTime(new Date(2027, 1, 10, 12, 0))
  await session.page.reload()
  await session.page.locator('.this-month-table').waitFor()
})

after(async () => {
  await session?.close()
  await host?.stop()
  await rm(home, { recursive: true, force: true })
})

function nativePlan(request) {
  return session.page.evaluate(
    async (asked) => JSON.parse(await globalThis.backend.plan.Planner.Plan(JSON.stringify(asked))), request)
}

const money = (amount) => `$${Number(amount).toLocaleString('en-US', { minimumFractionDigits: 2 })}`

test('the panel lists February\'s payments by due date, the debt without one last, with the total', async () => {
  const { page } = session
  assert.equal(await page.locator('.this-month caption').innerText(),
    'Payments this month in your Avalanche plan (February 2027), by due date')
  // Each cell's own text, without the notes beside it (overdue, the Monthly Actual).
  const rows = await page.locator('.this-month tbody tr').evaluateAll((trs) =>
    trs.map((tr) => [...tr.querySelectorAll('td')].slice(0, 3).map((td) => td.firstChild.textContent.trim())))
  const { firstMonth } = await nativePlan({ budget: '', start: '2027-02' })
  const amount = (name) => money(firstMonth.payments.find((payment) => payment.name === name).amount)
  assert.deepEqual(rows, [
    ['5 February', debts[1][5], amount(debts[1][5])],
    ['28 February', 'Card', amount('Card')],
    ['28 February', 'Car', amount('Car')],
    ['no due day', 'Gym', '$50.00'],
  ])
  // Each row ends with its button to record the payment.
  assert.deepEqual(await page.locator('.this-month tbody tr .this-month-record').evaluateAll((buttons) =>
    buttons.map((button) => button.getAttribute('aria-label'))),
  [debts[1][5], 'Card', 'Car', 'Gym'].map((name) => `Record payment for ${name}`))
  assert.equal(firstMonth.total, '425.00')
  assert.deepEqual(await page.locator('.this-month-total th').allInnerTexts(), ['Total', '$425.00', ''])
})

test('Export calendar saves the plan on screen as debt-payments.ics, which reads back event by event', async () => {
  const { page } = session
  await page.getByLabel('Monthly budget').fill('600')
  await page.getByLabel('Months', { exact: true }).fill('3')
  await page.getByLabel('Days of warning').fill('2')
  const [download] = await Promise.all([page.waitForEvent('download'),
    page.getByRole('button', { name: 'Export calendar' }).click()])
  assert.equal(download.suggestedFilename(), 'debt-payments.ics')
  const { stdout } = await promisify(execFile)('/usr/bin/python3', [icsEvents, await download.path()])
  const { properties, events } = JSON.parse(stdout)
  assert.equal(properties.VERSION, '2.0')
  assert.equal(properties['X-TALLOWIN-LEFT-OUT'], '1')

  // What the planner plans for the same request, month by month, dated by hand.
  const plan = await nativePlan({ budget: '600', start: '2027-02' })
  const dueDays = { Card: 31, Car: 29, Gym: null, Old: 10, [debts[1][5]]: 5 }
  const lastDay = { '2027-02': 28, '2027-03': 31, '2027-04': 30 }
  const expected = []
  for (const month of plan.schedule.slice(0, 3)) {
    plan.debts.forEach((debt, i) => {
      const due = dueDays[debt.name]
      if (due === null || Number(month.payments[i]) <= 0) return
      expected.push({ uid: `${debt.id}-${month.date}@tallowin`, start: `${month.date}-${String(Math.min(due, lastDay[month.date])).padStart(2, '0')}`,
        summary: `Pay ${debt.name} ${money(month.payments[i])}` })
    })
  }
  assert.ok(expected.length >= 9, 'three months of Card, Car and Phone at least')
  const read = events.map(({ uid, start, summary }) => ({ uid, start, summary }))
  const byUid = (a, b) => a.uid.localeCompare(b.uid)
  assert.deepEqual([...read].sort(byUid), [...expected].sort(byUid))
  assert.deepEqual(read.map((event) => event.start), [...read.map((event) => event.start)].sort(), 'in date order')
  for (const event of events) {
    assert.deepEqual(event.alarms.map(({ action, trigger }) => [action, trigger]), [['DISPLAY', '-P2D']], event.uid)
  }
  await page.locator('.calendar-note').filter({
    hasText: `Saved debt-payments.ics with ${expected.length} payments. 1 debt has no due day and is left out.`,
  }).waitFor()
})

test('options out of range are refused with a text, on the page and through the bridge', async () => {
  const { page } = session
  await page.getByLabel('Months', { exact: true }).fill('121')
  await page.getByRole('button', { name: 'Export calendar' }).click()
  await page.locator('.calendar-problem').filter({ hasText: 'The months must be a whole number from 1 to 120.' }).waitFor()
  const refusals = await page.evaluate(async () => {
    const texts = []
    for (const options of ['{"months":0}', '{"remindDays":-1}', '{"remindDays":15}', 'not json']) {
      try {
        await globalThis.backend.plan.Planner.Calendar('{}', options)
        texts.push('accepted')
      } catch (error) {
        texts.push(String(error))
      }
    }
    return texts
  })
  assert.deepEqual(refusals, ['The months must be a whole number from 1 to 120.',
    'The days of warning must be a whole number from 0 to 14.',
    'The days of warning must be a whole number from 0 to 14.', 'The calendar options are not a JSON object.'])
  assert.deepEqual(pageErrorTexts(session.pageErrors), [])
})
