// The browser host itself: its URL line, loopback-only listening, clean stops, and the
// refusals that keep every page but its own away from the bridge.
import { test } from 'node:test'
import assert from 'node:assert/strict'
import { spawn } from 'node:child_process'
import { readFile } from 'node:fs/promises'
import http from 'node:http'
import net from 'node:net'
import { randomBytes } from 'node:crypto'
import { startHost, openPage, makeTempHome } from './harness.mjs'

const MESSAGING_SCRIPT = '__bridge/messaging.js'
const SOCKET_PATH = '/__bridge/socket'

function portOf(url) {
  return Number(new URL(url).port)
}

// A plain GET with the headers given (Host included, which fetch would not let us set).
function get(port, path, headers = {}) {
  return new Promise((resolve, reject) => {
    const request = http.request({ host: '127.0.0.1', port, path, headers }, (response) => {
      let body = ''
      response.setEncoding('utf8')
      response.on('data', (chunk) => { body += chunk })
      response.on('end', () => resolve({ status: response.statusCode, headers: response.headers, body }))
    })
    request.on('error', reject)
    request.end()
  })
}

// The status a WebSocket handshake gets: 101 when the host accepts it.
function handshake(port, path, headers = {}) {
  return new Promise((resolve, reject) => {
    const request = http.request({
      host: '127.0.0.1',
      port,
      path,
      headers: {
        Connection: 'Upgrade',
        Upgrade: 'websocket',
        'Sec-WebSocket-Version': '13',
        'Sec-WebSocket-Key': randomBytes(16).toString('base64'),
        ...headers,
      },
    })
    request.on('upgrade', (response, socket) => {
      socket.destroy()
      resolve(response.statusCode)
    })
    request.on('response', (response) => {
      response.resume()
      resolve(response.statusCode)
    })
    request.on('error', reject)
    request.end()
  })
}

// Opens an accepted bridge socket of our own: send(text) writes one masked text frame (with
// `binary`, a binary frame of the same bytes), nextText() reads the next text frame the host sends.
function openSocket(port, token) {
  return new Promise((resolve, reject) => {
    const request = http.request({
      host: '127.0.0.1',
      port,
      path: `${SOCKET_PATH}?token=${token}`,
      headers: {
        Connection: 'Upgrade',
        Upgrade: 'websocket',
        'Sec-WebSocket-Version': '13',
        'Sec-WebSocket-Key': randomBytes(16).toString('base64'),
        Origin: `http://127.0.0.1:${port}`,
      },
    })
    request.on('upgrade', (response, socket, head) => {
      let buffered = head
      let closed = false
      const waiting = []
      const wakeAll = () => waiting.splice(0).forEach((wake) => wake())
      socket.on('data', (chunk) => {
        buffered = Buffer.concat([buffered, chunk])
        wakeAll()
      })
      socket.on('close', () => { closed = true; wakeAll() })
      // An unmasked server frame: FIN and opcode, then the 7-, 16- or 64-bit length.
      function takeFrame() {
        if (buffered.length < 2) return null
        const short = buffered[1] & 0x7f
        const offset = short === 126 ? 4 : short === 127 ? 10 : 2
        if (buffered.length < offset) return null
        const length = short === 126 ? buffered.readUInt16BE(2)
          : short === 127 ? Number(buffered.readBigUInt64BE(2)) : short
        if (buffered.length < offset + length) return null
        const frame = { opcode: buffered[0] & 0x0f, payload: buffered.subarray(offset, offset + length) }
        buffered = buffered.subarray(offset + length)
        return frame
      }
      async function nextText() {
        for (;;) {
          const frame = takeFrame()
          if (frame?.opcode === 1) return frame.payload.toString('utf8')
          if (frame) continue
          if (closed) throw new Error('the host closed the bridge socket')
          await new Promise((wake) => waiting.push(wake))
        }
      }
      function send(text, binary = false) {
        const payload = Buffer.from(text, 'utf8')
        const mask = randomBytes(4)
        const length = payload.length
        const first = binary ? 0x82 : 0x81
        const header = length < 126 ? Buffer.from([first, 0x80 | length])
          : length < 65536 ? Buffer.from([first, 0x80 | 126, length >> 8, length & 0xff])
            : Buffer.concat([Buffer.from([first, 0x80 | 127]), (() => {
              const size = Buffer.alloc(8); size.writeBigUInt64BE(BigInt(length)); return size
            })()])
        for (let i = 0; i < length; i++) payload[i] ^= mask[i % 4]
        socket.write(Buffer.concat([header, mask, payload]))
      }
      resolve({ send, nextText, close: () => socket.destroy() })
    })
    request.on('response', (response) => reject(new Error(`handshake refused: ${response.statusCode}`)))
    request.on('error', reject)
    request.end()
  })
}

async function tokenOf(host) {
  const script = await get(portOf(host.url), `/${MESSAGING_SCRIPT}`, {
    Host: new URL(host.url).host,
    'Sec-Fetch-Site': 'same-origin',
  })
  assert.equal(script.status, 200)
  const token = script.body.match(/"([0-9a-f]{64})"/)
  assert.ok(token, 'the messaging script carries a 64-digit token')
  return token[1]
}

function runHost(args, home) {
  return new Promise((resolve) => {
    const child = spawn(process.env.TALLOWIN_DEVHOST, args, {
      env: { ...process.env, HOME: home },
      stdio: ['ignore', 'pipe', 'pipe'],
    })
    let stdout = ''
    let stderr = ''
    child.stdout.on('data', (chunk) => { stdout += chunk })
    child.stderr.on('data', (chunk) => { stderr += chunk })
    const timer = setTimeout(() => child.kill('SIGKILL'), 10000)
    child.on('exit', (code) => {
      clearTimeout(timer)
      resolve({ code, stdout, stderr })
    })
  })
}

test('prints its loopback URL alone and listens on the loopback address only', async () => {
  const host = await startHost()
  try {
    assert.match(host.url, /^http:\/\/127\.0\.0\.1:\d+\/$/)
    const port = portOf(host.url)
    assert.ok(port > 0)
    const hexPort = port.toString(16).toUpperCase().padStart(4, '0')
    const listening = (table) =>
      table.split('\n').slice(1).map((line) => line.trim().split(/\s+/))
        .filter((fields) => fields[1]?.endsWith(`:${hexPort}`) && fields[3] === '0A')
        .map((fields) => fields[1])
    assert.deepEqual(listening(await readFile('/proc/net/tcp', 'utf8')), [`0100007F:${hexPort}`])
    assert.deepEqual(listening(await readFile('/proc/net/tcp6', 'utf8').catch(() => '')), [])
  } finally {
    await host.stop()
  }
})

for (const signal of ['SIGINT', 'SIGTERM']) {
  test(`ends with exit status 0 on ${signal}, at once or with a page connected`, async () => {
    for (const connected of [false, true]) {
      const host = await startHost()
      const socket = connected ? await openSocket(portOf(host.url), await tokenOf(host)) : null
      // Calls still running when the signal comes: their answers find no socket any more.
      for (let i = 0; connected && i < 20; i++) {
        socket.send(JSON.stringify({ id: `${i}`, method: 'notes.Note.UpdateNotesBody', params: ['z'.repeat(1 << 20)] }))
      }
      const exited = new Promise((resolve) => host.process.once('exit', (code, sig) => resolve([code, sig])))
      host.process.kill(signal)
      assert.deepEqual(await exited, [0, null], `connected: ${connected}`)
      socket?.close()
      await host.stop()
    }
  })
}

test('refuses bad arguments and a port that is taken, printing no URL', async () => {
  const home = await makeTempHome()
  const host = await startHost({ home })
  try {
    const taken = await runHost(['--port', String(portOf(host.url))], home)
    assert.equal(taken.code, 1)
    assert.equal(taken.stdout, '')
    assert.match(taken.stderr, /^Error: /m)
    for (const args of [['--port', 'abc'], ['--port', '70000'], ['--verbose']]) {
      const bad = await runHost(args, home)
      assert.equal(bad.code, 2, args.join(' '))
      assert.equal(bad.stdout, '')
      assert.match(bad.stderr, /usage: tallowin-devhost/)
    }
  } finally {
    await host.stop()
  }
})

test('serves the page with the two bridge scripts first in its head', async () => {
  const host = await startHost()
  try {
    const index = await get(portOf(host.url), '/')
    assert.equal(index.status, 200)
    assert.equal(index.headers['content-type'], 'text/html; charset=utf-8')
    const head = index.body.slice(index.body.search(/<head[^>]*>/i))
    assert.match(head, /^<head[^>]*>\s*<script src="?\/__bridge\/messaging\.js"?><\/script>\s*<script src="?\/__bridge\/runtime\.js"?><\/script>/i)
  } finally {
    await host.stop()
  }
})

test('hands the token script only to requests of its own origin', async () => {
  const host = await startHost()
  try {
    const port = portOf(host.url)
    const own = new URL(host.url).host
    const cases = [
      { headers: { Host: own, 'Sec-Fetch-Site': 'same-origin' }, status: 200 },
      { headers: { Host: own }, status: 200 },
      { headers: { Host: own, 'Sec-Fetch-Site': 'cross-site' }, status: 403 },
      { headers: { Host: own, 'Sec-Fetch-Site': 'same-site' }, status: 403 },
      { headers: { Host: `localhost:${port}`, 'Sec-Fetch-Site': 'same-origin' }, status: 403 },
      { headers: { Host: `attacker.example:${port}` }, status: 403 },
    ]
    const token = await tokenOf(host)
    for (const { headers, status } of cases) {
      const answer = await get(port, `/${MESSAGING_SCRIPT}`, headers)
      assert.equal(answer.status, status, JSON.stringify(headers))
      if (status !== 200) assert.ok(!answer.body.includes(token), 'a refusal carries no token')
    }
    // Every spelling that the page server takes for the script is guarded alike.
    const spellings = [
      `//${MESSAGING_SCRIPT}`,
      `/__bridge//messaging.js`,
      `/./__bridge/./messaging.js`,
      `/assets/../${MESSAGING_SCRIPT}`,
      `/__bridge/%6Dessaging.js`,
      `/__bridge%2Fmessaging.js`,
      `/${MESSAGING_SCRIPT}?v=1`,
      `/${MESSAGING_SCRIPT}#x`,
    ]
    for (const spelling of spellings) {
      const answer = await get(port, spelling, { Host: own, 'Sec-Fetch-Site': 'cross-site' })
      assert.equal(answer.status, 403, spelling)
      assert.ok(!answer.body.includes(token), spelling)
      assert.ok((await get(port, spelling, { Host: own })).body.includes(token), spelling)
    }
    // A new run has a new token.
    const other = await startHost()
    try {
      assert.notEqual(await tokenOf(other), token)
    } finally {
      await other.stop()
    }
  } finally {
    await host.stop()
  }
})

test('accepts a bridge socket only from its own origin with the run token', async () => {
  const host = await startHost()
  try {
    const port = portOf(host.url)
    const token = await tokenOf(host)
    const origin = `http://127.0.0.1:${port}`
    const wrongToken = token.slice(0, -1) + (token.endsWith('0') ? '1' : '0')
    const cases = [
      { origin, query: `?token=${token}`, status: 101 },
      { origin: undefined, query: `?token=${token}`, status: 403 },
      { origin: 'null', query: `?token=${token}`, status: 403 },
      { origin: `http://127.0.0.1:${port + 1}`, query: `?token=${token}`, status: 403 },
      { origin: `http://localhost:${port}`, query: `?token=${token}`, status: 403 },
      { origin: 'http://attacker.example', query: `?token=${token}`, status: 403 },
      { origin, query: '', status: 403 },
      { origin, query: `?token=${wrongToken}`, status: 403 },
      { origin, query: `?token=${token.slice(0, 32)}`, status: 403 },
      { origin, query: `?key=${token}`, status: 403 },
    ]
    for (const { origin: sent, query, status } of cases) {
      const headers = sent === undefined ? {} : { Origin: sent }
      assert.equal(await handshake(port, SOCKET_PATH + query, headers), status, `${sent} ${query}`)
    }
    assert.match(host.stderr(), /ERR \| refused a bridge connection/)
    assert.ok(!host.stderr().includes(token), 'the token is never logged')
  } finally {
    await host.stop()
  }
})

test('an accepted socket carries calls of any size; long answers are fetched once by the own page', async () => {
  const host = await startHost()
  try {
    const socket = await openSocket(portOf(host.url), await tokenOf(host))
    try {
      const body = 'x'.repeat(1024 * 1024)  // far above libsoup's default frame limit
      const port = portOf(host.url)
      const ownPage = { Host: new URL(host.url).host, 'Sec-Fetch-Site': 'same-origin' }
      // A long answer is announced as "@<path>" and fetched from there, once, by the own page only.
      const fetchLong = async (notice) => {
        assert.match(notice, /^@\/__bridge\/answers\/[0-9a-f]{64}$/)
        const path = notice.slice(1)
        assert.equal((await get(port, path, { ...ownPage, 'Sec-Fetch-Site': 'cross-site' })).status, 403)
        const answer = await get(port, path, ownPage)
        assert.equal(answer.status, 200)
        assert.equal(answer.headers['cache-control'], 'no-store')
        assert.equal((await get(port, path, ownPage)).status, 404)
        return answer.body
      }
      const call = async (id, method, params, binary = false) => {
        socket.send(JSON.stringify({ id, method, params }), binary)
        const text = await socket.nextText()
        return JSON.parse(text.startsWith('@') ? await fetchLong(text) : text)
      }
      assert.deepEqual(await call('1', 'notes.Note.UpdateNotesBody', [body]), { id: '1', result: null, error: '' })
      assert.deepEqual(await call('2', 'notes.Note.ReadNotes', []), { id: '2', result: body, error: '' })
      assert.equal((await get(port, `/__bridge/answers/${'0'.repeat(64)}`, ownPage)).status, 404)
      // The page sends long calls as binary frames of the same text.
      const other = 'ü\n'.repeat(300 * 1024)
      assert.deepEqual(await call('3', 'notes.Note.UpdateNotesBody', [other], true), { id: '3', result: null, error: '' })
      assert.deepEqual(await call('4', 'notes.Note.ReadNotes', [], true), { id: '4', result: other, error: '' })
      // Or spliced around their long argument, which is left out of the JSON as bare UTF-8.
      const spliced = (id, argument) => {
        const prefix = `{"id":"${id}","method":"notes.Note.UpdateNotesBody","params":[`
        return `R${Buffer.byteLength(prefix)}:${Buffer.byteLength(argument)}:${prefix}${argument}]}`
      }
      const bare = 'a "quoted" \\ ü\n\t😀 '.repeat(10000)
      socket.send(spliced('5', bare), true)
      assert.deepEqual(JSON.parse(await socket.nextText()), { id: '5', result: null, error: '' })
      assert.deepEqual(await call('6', 'notes.Note.ReadNotes', []), { id: '6', result: bare, error: '' })
      // One that does not fit its lengths is dropped and logged; the socket goes on.
      socket.send('R99:1:{"id":"7"}', true)
      assert.deepEqual(await call('8', 'notes.Note.ReadNotes', []), { id: '8', result: bare, error: '' })
      // The host's standard error reaches this process through a pipe of its own, which may be
      // read after the socket's answer: wait for the line rather than read it at once.
      const dropped = /ERR \| bridge: dropped a call message: a spliced call frame shorter than its lengths\n/
      for (let waited = 0; !dropped.test(host.stderr()) && waited < 10000; waited += 50) {
        await new Promise((resolve) => setTimeout(resolve, 50))
      }
      assert.match(host.stderr(), dropped)
    } finally {
      socket.close()
    }
  } finally {
    await host.stop()
  }
})

// xorshift32: the same "random" input on every run, so a failure can be replayed.
function seeded(seed) {
  let state = seed
  return (below) => {
    state ^= state << 13; state ^= state >>> 17; state ^= state << 5
    return (state >>> 0) % below
  }
}

// Sends raw bytes on a fresh connection and waits until the host closes it or goes quiet.
function sendRaw(port, bytes) {
  return new Promise((resolve) => {
    const socket = net.connect(port, '127.0.0.1', () => socket.end(bytes))
    const done = () => { socket.destroy(); resolve() }
    socket.setTimeout(2000, done)
    socket.on('data', () => {})
    socket.on('close', done)
    socket.on('error', done)
  })
}

test('random requests and random call messages never bring the host down', async () => {
  const host = await startHost()
  try {
    const port = portOf(host.url)
    const random = seeded(20240611)
    const pieces = ['/', '//', '.', '..', '%', '%2e', '%2F', '%00', '%ff', '%C3%A9', '?', '#', '&',
      'assets', 'index.html', '__bridge', 'messaging.js', 'socket', 'é', '\u0000', '\r', ' ', 'x'.repeat(3000)]
    const methods = ['GET', 'get', 'POST', 'HEAD', 'PUT', 'OPTIONS', 'BREW', '']
    for (let i = 0; i < 200; i++) {
      let path = ''
      for (let n = random(12); n >= 0; n--) path += pieces[random(pieces.length)]
      const headers = random(2) ? `Range: bytes=${random(100)}-${random(100)}\r\n` : ''
      await sendRaw(port, Buffer.from(`${methods[random(methods.length)]} ${path} HTTP/1.1\r\nHost: 127.0.0.1:${port}\r\n${headers}Connection: close\r\n\r\n`, 'latin1'))
    }

    const socket = await openSocket(port, await tokenOf(host))
    try {
      const values = ['null', '0', '-1', '5.5', '1e999', '"x"', '"\\ud800"', 'true', '[]', '{}', '[[[[', '"' + 'y'.repeat(5000) + '"']
      for (let i = 0; i < 200; i++) {
        const params = Array.from({ length: random(10) }, () => values[random(values.length)]).join(',')
        const method = ['debt.Debt.RetrieveDebts', 'notes.Note.ReadNotes', 'debt.Debt.DeleteDebtItem', 'x'][random(4)]
        const shapes = [
          `{"id":"r${i}","method":"${method}","params":[${params}]}`,
          `{"id":${i},"method":"${method}","params":[${params}]}`,
          `{"method":"${method}","params":${values[random(values.length)]}}`,
          `[${params}]`,
          params,
        ]
        socket.send(shapes[random(shapes.length)])
      }
      socket.send('{"id":"last","method":"debt.Debt.RetrieveDebts","params":[]}')
      let answer
      do answer = JSON.parse(await socket.nextText())
      while (answer.id !== 'last')
      assert.deepEqual(answer, { id: 'last', result: [], error: '' })
    } finally {
      socket.close()
    }
    assert.equal((await get(port, '/')).status, 200)
    assert.equal(host.process.exitCode, null)
  } finally {
    await host.stop()
  }
})

// A page of another origin on the same machine, as any site the user visits could be.
async function startForeignSite(body) {
  const server = http.createServer((request, response) => {
    response.writeHead(200, { 'Content-Type': 'text/html; charset=utf-8' })
    response.end(body)
  })
  server.listen(0, '127.0.0.1')
  await new Promise((resolve) => server.once('listening', resolve))
  return { url: `http://127.0.0.1:${server.address().port}/`, close: () => server.close() }
}

test('a page of another origin cannot reach the bridge, even with the token', async () => {
  const host = await startHost()
  const token = await tokenOf(host)
  const base = host.url.slice(0, -1)
  const site = await startForeignSite(`<!DOCTYPE html><html><head>
    <script src="${base}/__bridge/messaging.js"></script>
    <script src="${base}/__bridge/runtime.js"></script></head><body></body></html>`)
  const browser = await openPage(site.url)
  try {
    const outcome = await browser.page.evaluate(async ({ socketUrl }) => {
      const sendFunction = typeof globalThis.__tallowin_send
      const call = await globalThis.backend.debt.Debt.CreateDebtItem(0, 1, '1', '1', '1', '1', 'x', 'y')
        .then(() => 'resolved', () => 'rejected')
      const socket = await new Promise((resolve) => {
        const ws = new WebSocket(socketUrl)
        ws.onopen = () => resolve('open')
        ws.onclose = () => resolve('closed')
      })
      return { sendFunction, call, socket }
    }, { socketUrl: `ws://127.0.0.1:${portOf(host.url)}/__bridge/socket?token=${token}` })
    assert.deepEqual(outcome, { sendFunction: 'undefined', call: 'rejected', socket: 'closed' })
  } finally {
    await browser.close()
    site.close()
  }
  // The host's own page still works and finds nothing stored by the foreign page.
  const own = await openPage(host.url)
  try {
    assert.deepEqual(await own.page.evaluate(() => backend.debt.Debt.RetrieveDebts()), [])
  } finally {
    await own.close()
    await host.stop()
  }
})

test('the own page opened under another name gets no bridge', async () => {
  const host = await startHost()
  const browser = await openPage(host.url.replace('127.0.0.1', 'localhost'))
  try {
    const sendFunction = await browser.page.evaluate(() => typeof globalThis.__tallowin_send)
    assert.equal(sendFunction, 'undefined')
  } finally {
    await browser.close()
    await host.stop()
  }
})
