// Shows that the build's stylesheet and font trimming change nothing a user sees: screenshots
// of the page built into the browser host and of a reference build without the trimming
// (TALLOWIN_FULL_STYLESHEET=1), taken at the window's size in both themes, of the main view,
// a grouped table with a group open, the debt dialog, the delete dialog and the notes panel,
// compared pixel by pixel. Only anti-aliasing differences are allowed (pixelmatch tells them).
//
//   cd frontend && TALLOWIN_DEVHOST=../build/tallowin-devhost node tools/compare-screens.mjs [OUT]
//
// Exits 0 when every pair is the same; otherwise writes the pairs and their difference
// images to OUT (a temporary folder by default) and exits 1.
import { execFileSync } from 'node:child_process'
import { mkdir, mkdtemp, readdir, writeFile } from 'node:fs/promises'
import { tmpdir } from 'node:os'
import path from 'node:path'
import { fileURLToPath } from 'node:url'
import pixelmatch from 'pixelmatch'
import { PNG } from 'pngjs'
import { launchBrowser, startHost } from '../e2e/harness.mjs'

const frontend = path.dirname(path.dirname(fileURLToPath(import.meta.url)))
const out = process.argv[2] ?? (await mkdtemp(path.join(tmpdir(), 'tallowin-screens-')))
const reference = path.join(out, 'reference')

const DEBTS = [
  [15, '1234.5', '25', '50', '19.99', 'Visa', 'Credit Card'],
  [3, '8000', '250', '250', '4.5', 'Car', 'Car Loan'],
  [28, '300', '30', '30', '0', 'Dentist', 'Other'],
]

function buildReference() {
  execFileSync('npx', ['vite', 'build', '--outDir', reference, '--emptyOutDir', '--logLevel', 'warn'], {
    cwd: frontend,
    env: { ...process.env, TALLOWIN_FULL_STYLESHEET: '1' },
    stdio: 'inherit',
  })
}

// Serves the reference build's files in place of the built-in ones. The document itself stays
// the host's (the browser lets only a loopback document open the bridge's loopback socket):
// both builds have the same script, so only the stylesheet's name differs between them.
async function serveReference(context) {
  const files = await readdir(path.join(reference, 'assets'))
  const stylesheet = files.find((name) => name.endsWith('.css'))
  await context.route('**/assets/*', async (route) => {
    const name = path.basename(new URL(route.request().url()).pathname)
    if (name.endsWith('.css')) return route.fulfill({ path: path.join(reference, 'assets', stylesheet) })
    if (files.includes(name)) return route.fulfill({ path: path.join(reference, 'assets', name) })
    return route.continue()
  })
}

async function settle(page) {
  await page.waitForTimeout(700)
  await page.evaluate(() => document.fonts.ready)
}

// Every scene of one theme, in order, as PNG buffers by name.
async function scenes(page, theme, shots) {
  const shoot = async (name) => {
    await settle(page)
    shots[`${theme}-${name}`] = await page.screenshot({ animations: 'disabled', caret: 'hide' })
  }
  const dialog = page.locator('.v-overlay--active')
  await shoot('main')
  await page.locator('tr.v-data-table-group-header-row').first().getByRole('button').click()
  await shoot('grouped-table')
  await page.getByRole('button', { name: 'Add debt' }).click()
  await shoot('debt-dialog')
  await dialog.getByRole('button', { name: 'Cancel' }).click()
  await page.locator('tbody tr.v-data-table__tr').first().getByRole('button', { name: 'Delete' }).click()
  await shoot('delete-dialog')
  await dialog.getByRole('button', { name: 'Cancel' }).click()
  await page.getByRole('button', { name: 'Helpful Notes' }).click()
  await page.locator('.notes-section').scrollIntoViewIfNeeded()
  await shoot('notes-panel')
}

async function capture(browser, url, variant) {
  const context = await browser.newContext({ viewport: { width: 1050, height: 550 } })
  if (variant === 'reference') await serveReference(context)
  const page = await context.newPage()
  const shots = {}
  for (const theme of ['dark', 'light']) {
    await page.goto(url)
    await page.locator('html.wf-active').waitFor({ state: 'attached' })
    await page.locator('tr.v-data-table-group-header-row').nth(DEBTS.length - 1).waitFor()
    if (theme === 'light') await page.getByRole('button', { name: 'light theme' }).click()
    await scenes(page, theme, shots)
  }
  await context.close()
  return shots
}

async function compare(name, built, full) {
  const [a, b] = [PNG.sync.read(built), PNG.sync.read(full)]
  const diff = new PNG({ width: a.width, height: a.height })
  const differing = pixelmatch(a.data, b.data, diff.data, a.width, a.height, { threshold: 0.1 })
  if (differing > 0) {
    await writeFile(path.join(out, `${name}-built.png`), built)
    await writeFile(path.join(out, `${name}-reference.png`), full)
    await writeFile(path.join(out, `${name}-difference.png`), PNG.sync.write(diff))
  }
  return differing
}

await mkdir(out, { recursive: true })
buildReference()
const host = await startHost()
const browser = await launchBrowser()
let failed = false
try {
  const setup = await browser.newPage()
  await setup.goto(host.url)
  await setup.evaluate(async (debts) => {
    for (const debt of debts) await globalThis.backend.debt.Debt.CreateDebtItem(null, ...debt)
  }, DEBTS)
  await setup.close()
  const built = await capture(browser, host.url, 'built-in')
  const full = await capture(browser, host.url, 'reference')
  for (const name of Object.keys(built)) {
    const differing = await compare(name, built[name], full[name])
    failed ||= differing > 0
    console.log(`${name.padEnd(20)} ${differing === 0 ? 'same' : `${differing} pixels differ`}`)
  }
} finally {
  await browser.close()
  await host.stop()
}
if (failed) console.log(`pairs and differences in ${out}`)
process.exit(failed ? 1 : 0)
