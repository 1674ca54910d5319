// How long notes of a few sizes take to be shown and saved through the page, in the browser
// host and Debian's Chromium (the same steps the program's window takes, over a WebSocket).
//
//   cd frontend && TALLOWIN_DEVHOST=../build/tallowin-devhost \
//     [TALLOWIN_DEVHOST_BASELINE=<an older build of the host>] node ../bench/notes/notes_page.mjs [MiB...]
//
// With a baseline, each size is measured on the baseline host and then on the current one.
//
// shown: from the page's navigation start, on a home whose notes file holds the text, until
//        the text area holds all of it (the smallest size gives the page's own start-up);
// saved: from putting a new text of the same size into the area and pressing Save until the
//        notes file holds it.
// Each size is measured with fresh notes of the same shape: lines of mixed ASCII, accented
// letters, emoji and characters that JSON must escape.
import { readFile, rm, stat, writeFile } from 'node:fs/promises'
import path from 'node:path'
import { launchBrowser, makeTempHome, openPage, startHost } from '../../frontend/e2e/harness.mjs'

const MiB = 1024 * 1024
const WAIT_MS = 600000
const sizes = process.argv.slice(2).map(Number)
if (sizes.length === 0) sizes.push(0, 1, 5, 10)
const hosts = [['baseline', process.env.TALLOWIN_DEVHOST_BASELINE], ['current', process.env.TALLOWIN_DEVHOST]]
  .filter(([, exe]) => exe)

// A text of exactly `bytes` bytes of UTF-8 (the last line padded with ASCII).
function notesText(bytes, seed) {
  const line = `${seed} note: pay "Visa" \\ first, then the loan — café ✓ 😀\ttab\n`
  const lineBytes = new TextEncoder().encode(line).length
  const whole = Math.floor(bytes / lineBytes)
  return line.repeat(whole) + 'x'.repeat(bytes - whole * lineBytes)
}

const notesArea = (page) => page.locator('.notes-section textarea.v-field__input')

async function measureShown(browser, home, bytes) {
  const text = notesText(bytes, 'stored')
  await writeFile(path.join(home, 'debt-notes.txt'), text)
  const host = await startHost({ home })
  const session = await openPage(host.url, { browser })
  const shown = await session.page.waitForFunction(
    (length) => document.querySelector('.notes-section textarea.v-field__input')?.value.length === length &&
      performance.now(),
    text.length, { timeout: WAIT_MS, polling: 20 })
  return { host, session, shown: await shown.jsonValue() }
}

async function measureSaved(page, home, bytes) {
  const file = path.join(home, 'debt-notes.txt')
  const typed = notesText(bytes, 'typed')
  const started = performance.now()
  await page.evaluate(`{
    const area = document.querySelector('.notes-section textarea.v-field__input')
    area.value = (${notesText})(${bytes}, 'typed')
    area.dispatchEvent(new Event('input', { bubbles: true }))
  }`)
  await page.getByRole('button', { name: 'Save' }).click({ timeout: WAIT_MS })
  const deadline = Date.now() + WAIT_MS
  while (Date.now() < deadline) {
    const size = await stat(file).then((info) => info.size, () => 0)
    if (size === bytes && (await readFile(file, 'utf8')) === typed) break
    await new Promise((resolve) => setTimeout(resolve, 10))
  }
  return performance.now() - started
}

const browser = await launchBrowser()
console.log('host       notes (MiB)   shown (ms)   saved (ms)')
try {
  for (const size of sizes) {
    for (const [name, exe] of hosts) {
      process.env.TALLOWIN_DEVHOST = exe
      const home = await makeTempHome()
      const bytes = Math.max(1, Math.round(size * MiB))
      const { host, session, shown } = await measureShown(browser, home, bytes)
      const saved = await measureSaved(session.page, home, bytes)
      await session.close()
      await host.stop()
      await rm(home, { recursive: true, force: true })
      console.log(`${name.padEnd(8)}   ${String(size).padStart(11)}   ${shown.toFixed(0).padStart(10)}   ${saved.toFixed(0).padStart(10)}`)
    }
  }
} finally {
  await browser.close()
}
