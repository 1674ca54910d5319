// How long the page takes to show a large debt list, through the browser host in Debian's
// Chromium: from the start of navigation until the table's group rows and the totals of the
// whole list are on screen, until "This month" shows its total and its first screenful of rows
// (20, with their buttons; as the table shows its first page), and until it has a row for every
// debt, then how long the payments switch and a search take to show their
// result. Several hosts (e.g. one built from an older page) run side by side in interleaved
// rounds on copies of one seeded debt.db.
//
//   node bench/page/show_debts.mjs [--debts 100000] [--entries 0] [--rounds 5] HOST [HOST...]
//
// With --entries, that many payments are spread over the debts, in the columns every version
// of the ledger reads (a newer one adds its own columns to the table when it starts).
//
// HOST is a built tallowin-devhost, optionally labelled: before=/tmp/old/tallowin-devhost.
// The debts are written straight into debt.db with the sqlite3 shell; the host creates the
// file and its table on a first start, so the schema stays the store's own.
import { execFileSync } from 'node:child_process'
import { copyFile, mkdtemp, rm } from 'node:fs/promises'
import { tmpdir } from 'node:os'
import path from 'node:path'
import { parseArgs } from 'node:util'
import { launchBrowser, openPage, startHost } from '../../frontend/e2e/harness.mjs'

const { values: options, positionals: hostArgs } = parseArgs({
  allowPositionals: true,
  options: {
    debts: { type: 'string', default: '100000' },
    entries: { type: 'string', default: '0' },
    rounds: { type: 'string', default: '5' },
  },
})
const debtCount = Number(options.debts)
const entryCount = Number(options.entries)
const rounds = Number(options.rounds)
if (hostArgs.length === 0) throw new Error('name at least one built tallowin-devhost')

const hosts = hostArgs.map((arg, i) => {
  const [label, exe] = arg.includes('=') ? arg.split('=', 2) : [`host${i + 1}`, arg]
  return { label, exe: path.resolve(exe) }
})

// The input events wait for the page to take them, so each step may take as long as a load.
const stepTimeoutMs = 600_000

const types = ['Credit Card', 'Student Loan', 'Car Loan', 'Mortgage', 'Personal Loan', 'Other']

// Every debt differs in name, total and payments; amounts stay whole cents.
const seedSql = `
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ${debtCount})
INSERT INTO go_bills (id, due_day, name, debt_type, total, monthly_min, monthly_actual, interest)
SELECT i, i % 28 + 1, 'Debt ' || i,
  CASE i % 6 ${types.map((type, k) => `WHEN ${k} THEN '${type}'`).join(' ')} END,
  printf('%d.%02d', 500 + i % 9000, i % 100), printf('%d', 20 + i % 50),
  printf('%d', 80 + i % 200), printf('%d.%d', i % 25, i % 10)
FROM n;
WITH RECURSIVE n(i) AS (SELECT 1 WHERE ${entryCount} > 0 UNION ALL SELECT i + 1 FROM n WHERE i < ${entryCount})
INSERT INTO payments (debt_id, paid_on, amount, balance_before, balance_after, created_at)
SELECT i % ${debtCount} + 1, date('2020-01-01', '+' || (i / ${debtCount}) || ' days'), '1.00',
  printf('%d.00', 1000 + i % 50), printf('%d.00', 999 + i % 50), '2020-01-01T00:00:00Z'
FROM n;`

const expectedTotal = (() => {
  let cents = 0
  for (let i = 1; i <= debtCount; i++) cents += (500 + (i % 9000)) * 100 + (i % 100)
  const whole = Math.floor(cents / 100).toLocaleString('en-US')
  return `$${whole}.${String(cents % 100).padStart(2, '0')}`
})()

// The host creates debt.db with its table on its first start; then the rows go in at once.
async function seedDatabase(exe) {
  process.env.TALLOWIN_DEVHOST = exe
  const host = await startHost({ home: await mkdtemp(path.join(tmpdir(), 'tallowin-seed-')) })
  await host.stop()
  const file = path.join(host.home, 'debt.db')
  execFileSync('sqlite3', [file], { input: seedSql })
  return { file, home: host.home, exe }
}

// Milliseconds since navigation start at the first frame in which `moment(arg)` gives one: each
// moment is a function that answers performance.now() once its condition holds, else false
// (the page's policy forbids making a function from text there).
function frameWhen(page, moment, arg) {
  return page.waitForFunction(moment, arg, { polling: 'raf', timeout: stepTimeoutMs }).then((handle) => handle.jsonValue())
}

const shownMoment = ({ groups, total: text }) => {
  const total = document.querySelector('.total-debt')
  const shown = document.querySelectorAll('tr.v-data-table-group-header-row').length === groups &&
    total && total.textContent.includes(text)
  return shown ? performance.now() : false
}
// A first screenful: the rows that fill the card's height in the window the harness opens.
const screenRows = 20
const monthMoment = (rows) => (document.querySelector('.this-month-total') &&
  document.querySelectorAll('.this-month-record').length >= rows ? performance.now() : false)
const changedMoment = (before) => (document.querySelector('.monthly-payment').innerText !== before ? performance.now() : false)
const searchedMoment = () => (document.querySelectorAll('tr.v-data-table-group-header-row').length === 1 ? performance.now() : false)

// One measured page load and two interactions on `exe`, on a fresh copy of the seeded file.
async function measure(exe, seed, browser) {
  const home = await mkdtemp(path.join(tmpdir(), 'tallowin-home-'))
  await copyFile(seed.file, path.join(home, 'debt.db'))
  process.env.TALLOWIN_DEVHOST = exe
  const host = await startHost({ home })
  let view
  try {
    view = await openPage(host.url, { browser })
    const { page } = view
    const shown = await frameWhen(page, shownMoment, { groups: types.length, total: expectedTotal })
    const month = await frameWhen(page, monthMoment, Math.min(screenRows, debtCount))
    const allRows = await frameWhen(page, monthMoment, debtCount)
    const monthly = await page.locator('.monthly-payment').innerText()

    const switchStart = await page.evaluate(() => performance.now())
    await page.getByText('Use Actual Monthly Payments').click({ timeout: stepTimeoutMs })
    const switched = await frameWhen(page, changedMoment, monthly)

    const searchStart = await page.evaluate(() => performance.now())
    await page.getByLabel('Search').fill(`Debt ${debtCount}`, { timeout: stepTimeoutMs })
    const searched = await frameWhen(page, searchedMoment)
    if (view.pageErrors.length) throw new Error(`page errors: ${view.pageErrors.join('; ')}`)
    return { shown, month, allRows, switched: switched - switchStart, searched: searched - searchStart }
  } finally {
    await view?.close()
    await host.stop()
    await rm(home, { recursive: true, force: true })
  }
}

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor((values.length - 1) / 2)]

const seed = await seedDatabase(hosts[0].exe)
const browser = await launchBrowser()
const results = new Map(hosts.map((host) => [host.label, []]))
try {
  for (let round = 0; round < rounds; round++) {
    for (let k = 0; k < hosts.length; k++) {
      const host = hosts[(round + k) % hosts.length]
      const figures = await measure(host.exe, seed, browser)
      results.get(host.label).push(figures)
      console.error(`round ${round + 1} ${host.label}: ${JSON.stringify(figures)}`)
    }
  }
} finally {
  await browser.close()
  await rm(seed.home, { recursive: true, force: true })
}

console.log(`${debtCount} debts, ${entryCount} entries, median of ${rounds} rounds (ms)`)
console.log(`${'host'.padEnd(12)} ${'shown'.padStart(9)} ${'month'.padStart(9)} ${'all rows'.padStart(9)} ${'switch'.padStart(9)} ${'search'.padStart(9)}`)
for (const [label, runs] of results) {
  const column = (key) => String(Math.round(median(runs.map((run) => run[key])))).padStart(9)
  console.log(`${label.padEnd(12)} ${column('shown')} ${column('month')} ${column('allRows')} ${column('switched')} ${column('searched')}`)
}
