// The About dialog against the real host: opened from the toolbar with the keyboard, it shows
// the version the Debian package carries (read from the build's CPack configuration), what
// Tallowin is, its licence, and the open-source components with their licences, whose texts
// open on demand; the list is the page file third-party-notices.json the host serves. It
// passes the same audit as the other dialogs, and Escape gives the focus back to its button.
import { after, before, describe, test } from 'node:test'
import assert from 'node:assert/strict'
import { readFileSync } from 'node:fs'
import path from 'node:path'
import { launchBrowser, openPage, pageErrorTexts, startHost } from './harness.mjs'
import { auditPage, blocking } from './audit.mjs'

// The version CPack gives the package: the build folder is the host's.
function packageVersion() {
  const build = path.dirname(path.resolve(process.env.TALLOWIN_DEVHOST ?? '../build/tallowin-devhost'))
  const config = readFileSync(path.join(build, 'CPackConfig.cmake'), 'utf8')
  const version = config.match(/set\(CPACK_PACKAGE_VERSION "([^"]+)"\)/)
  assert.ok(version, 'CPackConfig.cmake names no package version')
  return version[1]
}

const focusedName = (page) => page.evaluate(() => {
  const el = document.activeElement
  return el.getAttribute('aria-label') || el.textContent.trim()
})

async function tabTo(page, name, limit = 40) {
  for (let presses = 0; presses < limit; presses++) {
    const focused = await focusedName(page)
    if (name instanceof RegExp ? name.test(focused) : focused === name) return
    await page.keyboard.press('Tab')
  }
  assert.fail(`Tab never reached ${name}; the focus is on "${await focusedName(page)}"`)
}

// The button that opens the licence text of the component named `name`.
const componentToggle = (dialog, name) => dialog.locator('.about-component-toggle')
  .filter({ has: dialog.page().locator('.about-component-name').getByText(name, { exact: true }) })

describe('the About dialog', () => {
  let browser
  let host
  let session
  before(async () => {
    browser = await launchBrowser()
    host = await startHost()
    session = await openPage(host.url, { browser })
  })
  after(async () => {
    await session?.close()
    await host?.stop()
    await browser?.close()
  })

  test('opens from the toolbar with the keyboard and shows the version, what it is and its licence', async () => {
    const { page } = session
    await page.locator('.add-debt').focus()
    await tabTo(page, 'About Tallowin')
    await page.keyboard.press('Enter')
    const dialog = page.getByRole('dialog', { name: 'About Tallowin' })
    await dialog.waitFor()
    await page.locator('.about-component').first().waitFor()
    assert.equal(await dialog.locator('.about-version').innerText(), `Version ${packageVersion()}`)
    assert.match(await dialog.innerText(), /keeps a list of your debts and shows how long they take to pay off/)
    assert.match(await dialog.innerText(), /free software under the MIT licence/)

    await dialog.getByRole('button', { name: 'Show the licence' }).click()
    assert.match(await dialog.locator('#about-license-text').innerText(), /^MIT License\s+Copyright \(c\) \d{4} The Tallowin authors/)
  })

  test('lists Vue, Vuetify and Chart.js with their licences, and the native components', async () => {
    const { page } = session
    const components = await page.locator('.about-component-toggle').evaluateAll((buttons) =>
      buttons.map((button) => ({
        name: button.querySelector('.about-component-name').textContent.trim(),
        license: button.querySelector('.about-component-license').textContent.trim(),
      })))
    const licenseOf = (name) => components.find((component) => component.name === name)?.license
    assert.equal(licenseOf('@vue/runtime-core'), 'MIT')
    assert.equal(licenseOf('vuetify'), 'MIT')
    assert.equal(licenseOf('chart.js'), 'MIT')
    assert.equal(licenseOf('@fontsource/roboto'), 'OFL-1.1')
    assert.equal(licenseOf('@mdi/font'), 'Apache-2.0')
    // The host is the Linux build: SQLiteCpp is compiled in, WebKitGTK linked.
    assert.equal(licenseOf('SQLiteCpp'), 'Expat')
    assert.ok(licenseOf('WebKitGTK'), 'WebKitGTK is not listed')
    // Every component the page file lists is shown, each with a licence.
    const served = await page.evaluate(() => fetch('/third-party-notices.json').then((response) => response.json()))
    assert.deepEqual(components.map(({ name }) => name), served.components.map(({ name }) => name))
    assert.deepEqual(components.filter(({ license }) => !license), [])
  })

  test("a component's licence text opens with the keyboard and closes again", async () => {
    const { page } = session
    const dialog = page.getByRole('dialog', { name: 'About Tallowin' })
    const toggle = componentToggle(dialog, 'chart.js')
    await toggle.focus()
    assert.equal(await toggle.getAttribute('aria-expanded'), 'false')
    await page.keyboard.press('Enter')
    assert.equal(await toggle.getAttribute('aria-expanded'), 'true')
    const text = dialog.locator(`#${await toggle.getAttribute('aria-controls')}`)
    assert.match(await text.innerText(), /The MIT License[\s\S]*Permission is hereby granted/)
    await page.keyboard.press('Enter')
    await text.waitFor({ state: 'detached' })
  })

  test('nothing critical or serious for axe with a licence open, in both themes', async () => {
    const { page } = session
    const dialog = page.getByRole('dialog', { name: 'About Tallowin' })
    for (const theme of ['dark', 'light']) {
      if (theme === 'light') {
        await page.keyboard.press('Escape')
        await dialog.waitFor({ state: 'hidden' })
        await page.getByRole('button', { name: 'light theme' }).click()
        await page.getByRole('button', { name: 'About Tallowin' }).click()
        await dialog.waitFor()
      }
      await componentToggle(dialog, 'vuetify').click()
      await page.waitForTimeout(400) // the dialog's transition
      assert.deepEqual(blocking(await auditPage(page)), [], theme)
      await componentToggle(dialog, 'vuetify').click()
    }
  })

  test('Escape closes it and gives the focus back to its button', async () => {
    const { page } = session
    await page.keyboard.press('Escape')
    await page.getByRole('dialog', { name: 'About Tallowin' }).waitFor({ state: 'hidden' })
    for (let tries = 0; tries < 50 && (await focusedName(page)) !== 'About Tallowin'; tries++) {
      await page.waitForTimeout(100)
    }
    assert.equal(await focusedName(page), 'About Tallowin')
    assert.deepEqual(pageErrorTexts(session.pageErrors), [])
  })
})
