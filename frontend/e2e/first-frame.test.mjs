// The built page draws its first frame from markup, before its script has run; the app then
// mounts in that markup's place. Nothing may move or change when it does: the first frame
// (the page with its script held back) and the mounted app, in the same window, with the same
// fonts (Roboto held back from both, as it is when the first frame is drawn), are the same
// pixels but for anti-aliasing.
import { after, before, test } from 'node:test'
import assert from 'node:assert/strict'
import pixelmatch from 'pixelmatch'
import { PNG } from 'pngjs'
import { appMounted, launchBrowser, startHost } from './harness.mjs'

let host
let browser

before(async () => {
  host = await startHost()
  browser = await launchBrowser()
})

after(async () => {
  await browser?.close()
  await host?.stop()
})

// A screenshot of the page at the window's size with the requests `held` refuses failed.
async function screenshot(held, ready) {
  const context = await browser.newContext({ viewport: { width: 1050, height: 550 } })
  try {
    await context.route(held, (route) => route.abort())
    const page = await context.newPage()
    await page.goto(host.url)
    await ready(page)
    await page.evaluate(() => document.fonts.ready)
    const shot = PNG.sync.read(await page.screenshot())
    const firstFrame = await page.evaluate(() => document.getElementById('app').dataset.firstFrame)
    return { shot, firstFrame }
  } finally {
    await context.close()
  }
}

const roboto = /roboto-latin/
const script = /\/assets\/index-[^/]*\.js$/

test('the first frame and the mounted app look the same', async () => {
  const first = await screenshot((url) => roboto.test(url) || script.test(url), async (page) => {
    await page.locator('.debts-table').waitFor()
  })
  const mounted = await screenshot((url) => roboto.test(url), appMounted)
  assert.equal(first.firstFrame, '', 'the first frame is the built markup')
  assert.equal(mounted.firstFrame, undefined, 'the app has taken its place')
  const { width, height } = first.shot
  const differ = pixelmatch(first.shot.data, mounted.shot.data, null, width, height, { threshold: 0.1 })
  assert.equal(differ, 0, `${differ} pixels differ`)
})
