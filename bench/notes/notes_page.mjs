// How long notes of a few sizes take to be shown and saved through the page, in the browser
// host and Debian's Chromium (the same steps the program's window takes, over a WebSocket).
//
//   cd frontend && TALLOWIN_DEVHOST=../build/tallowin-devhost \
//     [TALLOWIN_DEVHOST_BASELINE=<an older build of the host>] node ../bench/notes/notes_page.mjs [MiB...]
//
// With a baseline, each size is measured on the baseline host and then on the current one.
//
// shown: from the page's navigation start, on a home whose notes file holds the text, until
//        the frame after the area received all of it has been drawn (the smallest size gives
//        the page's own start-up);
// asked→shown: the same end, counted from the moment the page sent its call for the notes;
// typed: putting a new text of the same size into the area (as a paste, or a text area's
//        value), until the page has taken it;
// saved: from pressing Save until the notes file is replaced by one that holds that text
//        (polled every 5 ms; checking the text is not timed).
// The area is the notes editor; a baseline built before it has a text area instead, and is
// driven through that.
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

// In the page: the area, what it holds, and a way to give it a whole new text as a user would
// (typing into a text area, pasting into the editor after selecting all with its own keys).
const IN_PAGE = `
  const textArea = () => document.querySelector('.notes-section textarea.v-field__input')
  const editorContent = () => document.querySelector('.notes-section .cm-content')
  const nextFrameDrawn = () => new Promise((done) => requestAnimationFrame(() => setTimeout(done, 0)))
  // The editor takes its document in one step: its first line shown means all of it is in.
  function holds(text) {
    const firstLine = text.split('\\n', 1)[0]
    return textArea()?.value.length === text.length ||
      editorContent()?.querySelector('.cm-line')?.textContent === firstLine
  }
  function pasteInto(content, text) {
    const data = new DataTransfer()
    data.setData('text/plain', text)
    content.dispatchEvent(new ClipboardEvent('paste', { clipboardData: data, bubbles: true, cancelable: true }))
  }
`

// Not timed: the editor shows the text's last line at its end, so it holds all of the text.
async function checkEditorEnd(page, text) {
  const editor = page.locator('.notes-section .cm-content')
  if (!(await editor.count())) return
  await editor.click()
  await page.keyboard.press('Control+End')
  const lastLine = text.slice(text.lastIndexOf('\n') + 1)
  await page.waitForFunction((line) => [...document.querySelectorAll('.notes-section .cm-line')].at(-1)
    ?.textContent === line, lastLine, { timeout: 10000 })
}

async function measureShown(browser, home, bytes) {
  const text = notesText(bytes, 'stored')
  await writeFile(path.join(home, 'debt-notes.txt'), text)
  const host = await startHost({ home })
  // When the page asks for its notes: the first call message naming ReadNotes on the socket.
  const initScript = `{
    const send = WebSocket.prototype.send
    WebSocket.prototype.send = function (data) {
      if (globalThis.notesAskedAt === undefined && typeof data === 'string' &&
          data.includes('"method":"notes.Note.ReadNotes"')) globalThis.notesAskedAt = performance.now()
      return send.call(this, data)
    }
  }`
  const session = await openPage(host.url, { browser, initScript })
  const [shown, asked] = await session.page.evaluate(`(async () => {
    ${IN_PAGE}
    const text = (${notesText})(${bytes}, 'stored')
    while (!holds(text)) await new Promise((done) => setTimeout(done, 20))
    await nextFrameDrawn()
    return [performance.now(), globalThis.notesAskedAt]
  })()`)
  await checkEditorEnd(session.page, text)
  return { host, session, shown, asked: shown - asked }
}

async function measureSaved(page, home, bytes) {
  const file = path.join(home, 'debt-notes.txt')
  const expected = notesText(bytes, 'typed')
  const editor = page.locator('.notes-section .cm-content')
  if (await editor.count()) {
    await editor.click()
    await page.keyboard.press('Control+a')
  }
  const typing = performance.now()
  await page.evaluate(`{
    ${IN_PAGE}
    const text = (${notesText})(${bytes}, 'typed')
    const area = textArea()
    if (area) {
      area.value = text
      area.dispatchEvent(new Event('input', { bubbles: true }))
    } else {
      pasteInto(editorContent(), text)
    }
  }`)
  const save = page.getByRole('button', { name: 'Save' })
  await save.waitFor({ timeout: WAIT_MS })
  const started = performance.now()
  const typed = started - typing
  // The file is replaced whole (a new inode) when saved: it is read only once that happened,
  // so the polling does not take the processor from the save it is timing.
  const identity = (info) => `${info.ino}:${info.mtimeMs}:${info.size}`
  const before = await stat(file).then(identity, () => '')
  await save.click({ timeout: WAIT_MS })
  // Saved is when the file was replaced by one holding the text; reading it back to check
  // is not counted.
  const deadline = Date.now() + WAIT_MS
  let seen = before
  while (Date.now() < deadline) {
    const now = await stat(file).then(identity, () => '')
    if (now !== seen) {
      const replaced = performance.now()
      seen = now
      if ((await readFile(file, 'utf8')) === expected) return { typed, saved: replaced - started }
    }
    await new Promise((resolve) => setTimeout(resolve, 5))
  }
  throw new Error(`the notes file did not hold the saved text within ${WAIT_MS} ms`)
}

const browser = await launchBrowser()
console.log('host       notes (MiB)   shown (ms)   asked→shown (ms)   typed (ms)   saved (ms)')
try {
  for (const size of sizes) {
    for (const [name, exe] of hosts) {
      process.env.TALLOWIN_DEVHOST = exe
      const home = await makeTempHome()
      const bytes = Math.max(1, Math.round(size * MiB))
      const { host, session, shown, asked } = await measureShown(browser, home, bytes)
      const { typed, saved } = await measureSaved(session.page, home, bytes)
      await session.close()
      await host.stop()
      await rm(home, { recursive: true, force: true })
      console.log(`${name.padEnd(8)}   ${String(size).padStart(11)}   ${shown.toFixed(0).padStart(10)}   ${asked.toFixed(0).padStart(16)}   ${typed.toFixed(0).padStart(10)}   ${saved.toFixed(0).padStart(10)}`)
    }
  }
} finally {
  await browser.close()
}
