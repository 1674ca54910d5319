// How soon the Import statement dialog shows a statement file once it is chosen, through the
// browser host in Debian's Chromium: from the file input's change (the file chosen) to the
// first frame in which the dialog shows the file's lines and their count, for a year of a busy
// card (2,000 OFX lines, about 300 KB) beside a month of one (30 lines), in interleaved
// rounds on one page. Beside them, the Read call alone as the page sends it (the same base64
// text, timed in the page), which is the native side's share.
//
//   node bench/page/statement_preview.mjs [--rounds 15] [--lines 2000] HOST
import { rm } from 'node:fs/promises'
import { parseArgs } from 'node:util'
import path from 'node:path'
import { appMounted, launchBrowser, openPage, startHost } from '../../frontend/e2e/harness.mjs'
import { busyYearOfx } from '../../frontend/e2e/statementFiles.mjs'

const { values: options, positionals: [hostArg] } = parseArgs({
  allowPositionals: true,
  options: { rounds: { type: 'string', default: '15' }, lines: { type: 'string', default: '2000' } },
})
if (!hostArg) throw new Error('name a built tallowin-devhost')
process.env.TALLOWIN_DEVHOST = path.resolve(hostArg)
const rounds = Number(options.rounds)
const files = [
  { label: `${options.lines} lines`, count: Number(options.lines), ...busyYearOfx(Number(options.lines)) },
  { label: '30 lines', count: 30, ...busyYearOfx(30) },
]

const host = await startHost()
const browser = await launchBrowser()
const session = await openPage(host.url, { browser })
const { page } = session
try {
  await page.evaluate(async () => {
    await globalThis.backend.debt.Debt.CreateDebtItem(null, 5, '2000', '25', '50', '19.99', 'Visa', 'Credit Card')
    await globalThis.backend.ledger.Payments.SetBalanceDate(1, '2025-11-30')
  })
  await page.reload()
  await appMounted(page)
  await page.getByLabel('Group by Type').uncheck()
  await page.getByRole('button', { name: 'Edit Visa', exact: true }).click()
  await page.locator('.debt-form .ledger-import').waitFor()
  // The moment the file is chosen: the input's change, before the page's own handler runs.
  await page.evaluate(() => {
    document.addEventListener('change', (event) => {
      if (event.target.matches?.('.ledger-import-file')) globalThis.statementChosenAt = performance.now()
    }, true)
  })

  const times = new Map(files.map((file) => [file.label, { shown: [], read: [] }]))
  for (let round = 0; round < rounds; round++) {
    for (const file of files) {
      const chooser = page.waitForEvent('filechooser')
      await page.getByRole('button', { name: 'Import statement into Visa' }).click()
      await (await chooser).setFiles({ name: 'year.ofx', mimeType: 'application/octet-stream', buffer: file.file })
      // The first frame whose callbacks see the lines and their count drawn.
      const shown = await page.evaluate((count) => new Promise((resolve) => {
        const wanted = `${count} lines:`
        const check = () => {
          const summary = document.querySelector('.import-statement .import-summary')
          if (summary?.textContent.startsWith(wanted) && document.querySelector('.import-statement .import-line')) {
            resolve(performance.now() - globalThis.statementChosenAt)
          } else {
            requestAnimationFrame(check)
          }
        }
        requestAnimationFrame(check)
      }), file.count)
      await page.keyboard.press('Escape')
      await page.locator('.import-statement').waitFor({ state: 'hidden' })
      const read = await page.evaluate(async (content) => {
        const started = performance.now()
        await globalThis.backend.ledger.Statements.Read(1, 'year.ofx', content, '{}')
        return performance.now() - started
      }, file.file.toString('base64'))
      times.get(file.label).shown.push(shown)
      times.get(file.label).read.push(read)
    }
  }

  const quantile = (values, q) => {
    const sorted = [...values].sort((a, b) => a - b)
    return sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))]
  }
  const figures = (values) => `${quantile(values, 0.5).toFixed(1)} / ${quantile(values, 0.95).toFixed(1)} / ` +
    `${Math.max(...values).toFixed(1)}`
  console.log(`statement preview, ${rounds} rounds (median / p95 / max, ms)`)
  console.log('| file | chosen to lines shown | the Read call alone |')
  console.log('|---|---|---|')
  for (const file of files) {
    const { shown, read } = times.get(file.label)
    console.log(`| ${file.label} (${Math.round(file.file.length / 1024)} KB) | ${figures(shown)} | ${figures(read)} |`)
  }
} finally {
  await session.close()
  await browser.close()
  await host.stop()
  await rm(host.home, { recursive: true, force: true })
}
