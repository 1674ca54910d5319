// Starts the browser host on a temporary HOME and opens its page in Debian's Chromium.
// Every end-to-end file imports these; run it with TALLOWIN_DEVHOST set to the built host.
import { spawn } from 'node:child_process'
import { mkdtemp, rm } from 'node:fs/promises'
import { tmpdir } from 'node:os'
import path from 'node:path'
import { chromium } from 'playwright-core'
import { after } from 'node:test'

const STARTUP_MS = 20000
const STOP_MS = 20000

// Chromium runs as root here and the network is closed: no sandbox, no GPU, no phoning home.
export const CHROMIUM_ARGS = [
  '--no-sandbox',
  '--disable-gpu',
  '--disable-quic',
  '--no-first-run',
  '--disable-background-networking',
  '--disable-component-update',
  '--disable-sync',
]

const LOOPBACK_HOSTS = new Set(['127.0.0.1', 'localhost', '[::1]'])

const running = new Set()
process.on('exit', () => {
  for (const child of running) child.kill('SIGKILL')
})
// Under the test runner, a host that a failed test never stopped must not hold the file's run
// open until the suite's timeout: once every test and the file's own after-hooks have had
// their turn, the hosts left no longer keep the process alive, and the exit above ends them.
// (The benchmarks and tools that use this harness are no test files and stop their hosts.)
if (process.env.NODE_TEST_CONTEXT) {
  after(() => {
    for (const child of running) {
      child.unref()
      child.stdout.unref()
      child.stderr.unref()
    }
  })
}

export async function makeTempHome() {
  return mkdtemp(path.join(tmpdir(), 'tallowin-home-'))
}

function hostExecutable() {
  const exe = process.env.TALLOWIN_DEVHOST
  if (!exe) throw new Error('TALLOWIN_DEVHOST must name the built tallowin-devhost')
  return exe
}

// The host prints its page's URL alone on one line of its standard output, and nothing else
// there: its diagnostics go to standard error.
function readUrl(child, stderr) {
  return new Promise((resolve, reject) => {
    let out = ''
    const fail = (why) => reject(new Error(`${why}\nhost's standard error:\n${stderr()}`))
    const timer = setTimeout(() => fail('the host printed no URL in time'), STARTUP_MS)
    const onData = (chunk) => {
      out += chunk
      if (!out.includes('\n')) return
      clearTimeout(timer)
      const url = out.match(/^(http:\/\/127\.0\.0\.1:\d+\/)\n/)
      if (!url) {
        fail(`the host's first line of standard output is not its URL: ${JSON.stringify(out)}`)
        return
      }
      child.stdout.off('data', onData)
      resolve({ url: url[1], rest: out.slice(url[0].length) })
    }
    child.stdout.on('data', onData)
    child.once('exit', (code, signal) => {
      clearTimeout(timer)
      fail(`the host ended before printing its URL (exit ${code}, signal ${signal})`)
    })
    child.once('error', (error) => {
      clearTimeout(timer)
      fail(`the host did not start: ${error.message}`)
    })
  })
}

// Spawns `tallowin-devhost --port 0` (and `args`) with HOME set to `home`, or to a fresh
// temporary folder (removed again by stop()). stop() sends SIGTERM and fails unless the host
// exits with 0. stderr() gives what the host has written to its standard error so far.
export async function startHost({ home, args = [] } = {}) {
  const ownHome = !home
  if (ownHome) home = await makeTempHome()
  const child = spawn(hostExecutable(), ['--port', '0', ...args], {
    env: { ...process.env, HOME: home },
    stdio: ['ignore', 'pipe', 'pipe'],
  })
  running.add(child)
  let errText = ''
  child.stderr.setEncoding('utf8')
  child.stderr.on('data', (chunk) => { errText += chunk })
  child.stdout.setEncoding('utf8')
  const exited = new Promise((resolve) => {
    child.once('exit', (code, signal) => resolve([code, signal]))
    child.once('error', () => resolve([null, null]))
  })
  exited.then(() => running.delete(child))
  const stderr = () => errText

  let url
  let laterOut = ''
  try {
    const first = await readUrl(child, stderr)
    url = first.url
    laterOut = first.rest
    child.stdout.on('data', (chunk) => { laterOut += chunk })
  } catch (error) {
    child.kill('SIGKILL')
    if (ownHome) await rm(home, { recursive: true, force: true })
    throw error
  }

  async function stop() {
    if (child.exitCode === null && child.signalCode === null) child.kill('SIGTERM')
    const timer = setTimeout(() => child.kill('SIGKILL'), STOP_MS)
    const [code, signal] = await exited
    clearTimeout(timer)
    if (ownHome) await rm(home, { recursive: true, force: true })
    if (code !== 0) {
      throw new Error(`the host ended with exit ${code}, signal ${signal}\n${errText}`)
    }
    if (laterOut !== '') {
      throw new Error(`the host wrote more than its URL to standard output: ${JSON.stringify(laterOut)}`)
    }
  }

  return { url, home, stop, stderr, process: child }
}

// A headless Debian Chromium with a fresh temporary profile of its own; `args` are added to
// its command line.
export function launchBrowser({ downloadsPath, args = [] } = {}) {
  return chromium.launch({
    executablePath: '/usr/bin/chromium',
    args: [...CHROMIUM_ARGS, ...args],
    headless: true,
    downloadsPath,
  })
}

// The page draws its first frame from markup built into index.html and mounts the app in its
// place a moment later: whatever acts on the page waits for the app (a page without that
// markup, another site's, is taken as it is).
export function appMounted(page) {
  return page.waitForFunction(() => !document.querySelector('#app[data-first-frame]'))
}

// Opens `url` at the window's size in a new browser context, in which requests for any host
// but the loopback fail as they would without network: of `browser` when one is given
// (close() then closes only the context; downloads go where that browser puts them), else of
// a fresh browser that saves downloads in `downloadsPath` (close() ends it).
// pageErrors collects the page's uncaught exceptions (compare them with pageErrorTexts, which
// keeps where in the page's script each was thrown).
// `initScript`, when given, runs in the page before any of its own scripts.
export async function openPage(url, { downloadsPath, browser, initScript } = {}) {
  const ownBrowser = !browser
  if (ownBrowser) browser = await launchBrowser({ downloadsPath })
  const context = await browser.newContext({
    viewport: { width: 1050, height: 550 },
    acceptDownloads: true,
  }).catch(async (error) => {
    if (ownBrowser) await browser.close()
    throw error
  })
  const close = () => (ownBrowser ? browser.close() : context.close())
  try {
    // As without network: nothing but the loopback host answers (the web fonts stay away).
    await context.route((address) => !LOOPBACK_HOSTS.has(address.hostname), (route) => route.abort('internetdisconnected'))
    if (initScript) await context.addInitScript(initScript)
    const page = await context.newPage()
    const pageErrors = []
    page.on('pageerror', (error) => pageErrors.push(error))
    await page.goto(url)
    await appMounted(page)
    return { browser, context, page, pageErrors, close }
  } catch (error) {
    await close()
    throw error
  }
}

// The page's uncaught exceptions as texts with their stacks, so that a failure that comes
// only now and then says where it came from.
export function pageErrorTexts(errors) {
  return errors.map((error) => error.stack || String(error))
}

// Stores debts through the page's bridge, each [name, total, minimum, actual, rate], due on the
// 1st and of type Other.
export async function addDebts(page, rows) {
  await page.evaluate(async (rows) => {
    for (const [name, total, min, actual, rate] of rows) {
      await globalThis.backend.debt.Debt.CreateDebtItem(null, 1, total, min, actual, rate, name, 'Other')
    }
  }, rows)
}

// Types `text` into a dialog's field once the field shows empty. A dialog opened again first
// shows its fields as they were left and draws its emptied form a moment after the click;
// text typed into the field before that is lost.
const monthNames = ['January', 'February', 'March', 'April', 'May', 'June', 'July', 'August', 'September',
  'October', 'November', 'December']

// "2027-03" as the page writes it: "March 2027".
export const monthTitle = (month) => `${monthNames[Number(month.slice(5)) - 1]} ${month.slice(0, 4)}`

// The month `offset` months after this one by the machine's clock (the host's plans start in
// this month), as "YYYY-MM".
export function monthFromNow(offset) {
  const now = new Date()
  const month = new Date(now.getFullYear(), now.getMonth() + offset, 1)
  return `${month.getFullYear()}-${String(month.getMonth() + 1).padStart(2, '0')}`
}

export async function fillOnceEmptied(field, text) {
  await field.page().waitForFunction((input) => input.value === '', await field.elementHandle())
  await field.fill(text)
}
