// Nothing the page does reaches past its own origin: every panel is used while every request
// and socket of the browser is watched, the page still shows Roboto (its own copy), and the
// host's Content-Security-Policy refuses what a page or a debt's text might ask of elsewhere.
import { after, before, test } from 'node:test'
import assert from 'node:assert/strict'
import { openPage, startHost, pageErrorTexts } from './harness.mjs'

let host
let context
let page
let pageErrors
let closeBrowser
let origin
const asked = []
const refusedByPolicy = new Set()

before(async () => {
  host = await startHost()
  origin = new URL(host.url).origin
  ;({ context, page, pageErrors, close: closeBrowser } = await openPage(host.url))
  context.on('request', (request) => asked.push(request))
  // The browser reports a request that its policy stopped before it was sent as a failed one.
  context.on('requestfailed', (request) => {
    if (request.failure()?.errorText === 'csp') refusedByPolicy.add(request)
  })
  page.on('websocket', (socket) => asked.push({ url: () => socket.url() }))
  await page.evaluate(async () => {
    const debts = globalThis.backend.debt.Debt
    await debts.CreateDebtItem(null, 15, '1234.5', '25', '50', '19.99', 'Visa', 'Credit Card')
    await debts.CreateDebtItem(null, 3, '8000', '250', '250', '4.5', 'Car', 'Car Loan')
  })
})

after(async () => {
  await closeBrowser?.()
  await host?.stop()
})

// The URLs that went past the page origin: blob: and data: stay in the page, and a request
// the policy stopped never left.
function outside() {
  const pageHost = new URL(origin).host
  return asked
    .filter((request) => !refusedByPolicy.has(request))
    .map((request) => new URL(request.url()))
    .filter(({ protocol, host }) => !['blob:', 'data:'].includes(protocol) &&
      !(['http:', 'ws:'].includes(protocol) && host === pageHost))
    .map(String)
}

test('the page document carries the policy that keeps it to its own origin', async () => {
  const response = await page.reload()
  const policy = response.headers()['content-security-policy']
  assert.match(policy, /(^|; )default-src 'self'(;|$)/)
  assert.doesNotMatch(policy, /https?:|\*/)
})

test('every panel used: no request and no socket left the page origin', async () => {
  await page.reload()
  const dialog = page.locator('.v-overlay--active')
  await page.locator('tr.v-data-table-group-header-row').filter({ hasText: 'Car Loan' })
    .getByRole('button').click()
  const row = page.locator('tbody tr.v-data-table__tr').first()
  await row.getByRole('button', { name: 'Edit' }).click()
  await dialog.getByRole('button', { name: 'Cancel' }).click()
  await row.getByRole('button', { name: 'Delete' }).click()
  await dialog.getByRole('button', { name: 'Cancel' }).click()
  await page.getByRole('button', { name: 'Add debt' }).click()
  await page.getByLabel('Debt Name').fill('Gym')
  await page.getByLabel('Due Day').fill('5')
  await dialog.getByRole('button', { name: 'Save' }).click()
  await page.locator('tr.v-data-table-group-header-row').nth(2).waitFor()
  await page.getByLabel('Search').fill('Car')
  await page.getByLabel('Search').fill('')
  await page.getByLabel('Group by Type').uncheck()
  await page.getByLabel('Group by Type').check()
  await page.getByRole('button', { name: 'light theme' }).click()
  await page.getByRole('button', { name: 'dark theme' }).click()
  await page.getByText('Use Actual Monthly Payments').click()
  await page.locator('.notes-section .cm-content').fill('kept offline')
  await page.locator('.notes-section').getByRole('button', { name: 'Save' }).click()
  await page.getByRole('button', { name: 'Helpful Notes' }).click()
  await Promise.all([
    page.waitForEvent('download'),
    page.getByRole('button', { name: 'Export Debts' }).click(),
  ])
  await page.waitForTimeout(500)

  const urls = asked.map((request) => request.url())
  assert.ok(urls.some((url) => url.startsWith(`${origin}/assets/`)), 'the watch saw the page files')
  assert.ok(urls.some((url) => url.startsWith('ws:')), 'the watch saw the bridge socket')
  assert.deepEqual(outside(), [])
  assert.equal(await page.evaluate(() => globalThis.backend.notes.Note.ReadNotes()), 'kept offline')
})

test('a table cell is drawn in the page\'s own Roboto', async () => {
  await page.locator('html.wf-active').waitFor({ state: 'attached' })
  const cell = page.locator('tbody tr.v-data-table-group-header-row .group-name').first()
  await cell.waitFor()
  const cdp = await context.newCDPSession(page)
  await cdp.send('DOM.enable')
  await cdp.send('CSS.enable')
  const { root } = await cdp.send('DOM.getDocument')
  const { nodeId } = await cdp.send('DOM.querySelector', {
    nodeId: root.nodeId,
    selector: 'tbody tr.v-data-table-group-header-row .group-name',
  })
  const { fonts } = await cdp.send('CSS.getPlatformFontsForNode', { nodeId })
  assert.deepEqual(fonts.map(({ familyName, isCustomFont }) => ({ familyName, isCustomFont })),
    [{ familyName: 'Roboto', isCustomFont: true }])
  const faces = await page.evaluate(() => [...document.fonts]
    .filter((face) => face.status === 'loaded').map((face) => face.family.replaceAll('"', '')))
  assert.ok(faces.includes('Roboto'), faces.join())
  assert.deepEqual(outside(), [])
})

test('what a page might ask of other origins is refused before it leaves', async () => {
  const refused = await page.evaluate(async () => {
    const seen = []
    document.addEventListener('securitypolicyviolation', (event) => seen.push(event.blockedURI))
    await fetch('https://example.com/probe').catch(() => {})
    const image = new Image()
    image.src = 'http://example.org/pixel.png'
    try { new WebSocket('wss://example.net/socket') } catch {}
    await new Promise((done) => setTimeout(done, 500))
    return seen
  })
  assert.deepEqual(refused.map((url) => new URL(url).host).sort(),
    ['example.com', 'example.net', 'example.org'])
  assert.deepEqual(outside(), [])
})

test('the page raised no uncaught errors', () => {
  assert.deepEqual(pageErrorTexts(pageErrors), [])
})
