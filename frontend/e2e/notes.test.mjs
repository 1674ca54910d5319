// The notes panel against the real notes file: saved by hand and by Auto Save, kept over a
// restart of the host, lost when never saved, and a refused save shown to the user.
import { after, before, test } from 'node:test'
import assert from 'node:assert/strict'
import { mkdir, readFile, rm, writeFile } from 'node:fs/promises'
import path from 'node:path'
import { launchBrowser, makeTempHome, openPage, startHost, pageErrorTexts } from './harness.mjs'

let home
let host
let browser
let session
const pageErrors = []

before(async () => {
  home = await makeTempHome()
  browser = await launchBrowser()
})

after(async () => {
  await session?.close()
  await browser?.close()
  await host?.stop()
  await rm(home, { recursive: true, force: true })
})

// A fresh host and page on the same HOME, as when the program is started again.
async function restart() {
  if (session) pageErrors.push(...session.pageErrors)
  await session?.close()
  await host?.stop()
  host = await startHost({ home })
  session = await openPage(host.url, { browser })
  await notesArea().waitFor()
}

// The area is the notes editor's editable element, which holds one element per line shown.
const notesArea = () => session.page.locator('.notes-section .cm-content')
const areaText = () => notesArea().evaluate(
  (area) => [...area.querySelectorAll('.cm-line')].map((line) => line.textContent).join('\n'))
const notesFile = () => readFile(path.join(home, 'debt-notes.txt'), 'utf8').catch(() => null)

// Saves and loads answer asynchronously: wait up to five seconds for the wanted value.
async function eventually(read, wanted) {
  for (let tries = 0; tries < 50 && (await read()) !== wanted; tries++) {
    await new Promise((resolve) => setTimeout(resolve, 100))
  }
  assert.equal(await read(), wanted)
}

const fileHolds = (text) => eventually(notesFile, text)
const areaShows = (text) => eventually(areaText, text)

test('the first start shows an empty area, hidden hints, Auto Save off and Save', async () => {
  await restart()
  const { page } = session
  assert.equal(await areaText(), '')
  assert.equal(await page.getByLabel('Auto Save').isChecked(), false)
  assert.equal(await page.getByRole('button', { name: 'Save' }).isVisible(), true)
  assert.equal(await page.getByText('Pay off the highest interest rate debt first.').isVisible(), false)
  await page.getByRole('button', { name: 'Helpful Notes' }).click()
  await page.getByText('Pay off the highest interest rate debt first.').waitFor()
  assert.equal(await page.locator('.helpful-notes li').count(), 8)
})

test('notes saved by hand survive a restart', async () => {
  const text = 'Call the bank\nrésumé <img src=x onerror=alert(1)>'
  await notesArea().fill(text)
  await session.page.getByRole('button', { name: 'Save' }).click()
  await fileHolds(text)

  await restart()
  await areaShows(text)
  assert.equal(await session.page.locator('img').count(), 0)
})

test('typing without saving is lost on a restart', async () => {
  const saved = await areaText()
  await notesArea().fill('never saved')
  await notesArea().blur()
  await restart()
  await areaShows(saved)
})

test('Auto Save stores the text on ticking and on leaving the area, and survives a restart', async () => {
  const { page } = session
  await notesArea().fill('ticked')
  await page.getByLabel('Auto Save').check()
  await fileHolds('ticked')
  assert.equal(await page.getByRole('button', { name: 'Save' }).count(), 0)

  await notesArea().fill('left the area')
  await page.getByText('Helpful Notes').click()
  await fileHolds('left the area')

  await page.getByLabel('Auto Save').uncheck()
  await page.getByRole('button', { name: 'Save' }).waitFor()

  await restart()
  await areaShows('left the area')
})

test('the clear control empties the area and Save writes an empty file', async () => {
  const { page } = session
  await notesArea().hover()
  await page.locator('.notes-section .v-field__clearable .v-icon').click()
  assert.equal(await areaText(), '')
  await page.getByRole('button', { name: 'Save' }).click()
  await fileHolds('')
})

// A directory in the place of the notes file makes every save fail natively.
test('a refused Auto Save is shown, keeps the text, and goes once a save succeeds', async () => {
  const { page } = session
  const notesPath = path.join(home, 'debt-notes.txt')
  const problem = page.locator('.notes-section .notes-save-problem')
  await rm(notesPath, { force: true })
  await mkdir(notesPath)

  await notesArea().fill('must not be lost')
  await page.getByLabel('Auto Save').check()
  await problem.waitFor()
  assert.match(await problem.innerText(), /Your notes could not be saved: .*debt-notes\.txt/)
  assert.equal(await areaText(), 'must not be lost')

  await rm(notesPath, { recursive: true })
  await notesArea().click()
  await page.getByText('Helpful Notes').click()
  await fileHolds('must not be lost')
  await problem.waitFor({ state: 'detached' })
  assert.equal(await areaText(), 'must not be lost')

  await page.getByLabel('Auto Save').uncheck()
})

// Called through the page's bridge object: typing 16 MiB into the area would take minutes.
test('notes over the size limit are refused with the limit named, and the stored notes stay', async () => {
  const { page } = session
  await notesArea().fill('kept')
  await page.getByRole('button', { name: 'Save' }).click()
  await fileHolds('kept')
  const answer = await page.evaluate(() => backend.notes.Note.UpdateNotesBody('n'.repeat(16 * 1024 * 1024 + 1))
    .then(() => 'stored', (reason) => reason))
  assert.equal(answer, 'notes may hold at most 16 MiB (16777216 bytes); this text has 16777217 bytes')
  assert.equal(await notesFile(), 'kept')
  assert.equal(await page.evaluate(() => backend.notes.Note.ReadNotes()), 'kept')
})

// Lines of mixed ASCII, accented letters, emoji and characters that JSON must escape, to
// `bytes` bytes of UTF-8 in all, each line numbered so that the last one can be told apart.
function largeNotes(bytes) {
  const lines = []
  let size = 0
  for (let n = 1; size < bytes; n++) {
    const line = `${n}: pay "Visa" \\ first, then the loan — café ✓ 😀\ttab`
    lines.push(line)
    size += Buffer.byteLength(line) + 1
  }
  return lines.join('\n')
}

test('notes of a few MiB are shown in full, saved back unchanged, and typing still works', async () => {
  const text = largeNotes(3 * 1024 * 1024)
  const lastLine = text.slice(text.lastIndexOf('\n') + 1)
  await writeFile(path.join(home, 'debt-notes.txt'), text)
  await restart()
  const { page } = session
  const firstLine = notesArea().locator('.cm-line').first()
  await eventually(() => firstLine.textContent(), text.slice(0, text.indexOf('\n')))

  await notesArea().click()
  await page.keyboard.press('Control+End')
  const lastShown = notesArea().locator('.cm-line').last()
  await eventually(() => lastShown.textContent(), lastLine)
  assert.equal(await lastShown.isVisible(), true)

  await page.getByRole('button', { name: 'Save' }).click()
  await fileHolds(text)
  await notesArea().click()
  await page.keyboard.press('Control+End')
  await page.keyboard.type(' and more')
  await page.getByRole('button', { name: 'Save' }).click()
  await fileHolds(`${text} and more`)
})

// What jsdom cannot show: the area's size, its wrapping and its resizing by the user.
test('the area is five lines high, wraps long lines and is resized in height only', async () => {
  const { page } = session
  // The editor's own select-all takes in the lines out of view too, which fill() would not.
  await notesArea().click()
  await page.keyboard.press('Control+a')
  await page.keyboard.insertText(`short\n${'a long line of notes '.repeat(60)}`)
  const editor = page.locator('.notes-section .notes-editor')
  const box = await editor.boundingBox()
  const lineHeight = await notesArea().evaluate((area) => parseFloat(getComputedStyle(area).lineHeight))
  const padding = await notesArea().evaluate((area) =>
    parseFloat(getComputedStyle(area).paddingTop) + parseFloat(getComputedStyle(area).paddingBottom))
  assert.equal(box.height, 5 * lineHeight + padding)
  const scroller = page.locator('.notes-section .cm-scroller')
  const widths = await scroller.evaluate((element) => [element.scrollWidth, element.clientWidth])
  assert.ok(widths[0] <= widths[1], `the lines are ${widths[0]}px wide in ${widths[1]}px`)
  const longLine = await notesArea().locator('.cm-line').nth(1).boundingBox()
  assert.ok(longLine.height >= 2 * lineHeight, `the long line is ${longLine.height}px high`)

  await page.mouse.move(box.x + box.width - 3, box.y + box.height - 3)
  await page.mouse.down()
  await page.mouse.move(box.x + box.width + 200, box.y + box.height + 120, { steps: 5 })
  await page.mouse.up()
  const resized = await editor.boundingBox()
  assert.ok(resized.height > box.height + 100, `the area is ${resized.height}px high after the drag`)
  assert.equal(resized.width, box.width)
})

test('the page raised no uncaught errors', () => {
  assert.deepEqual(pageErrorTexts([...pageErrors, ...session.pageErrors]), [])
})
