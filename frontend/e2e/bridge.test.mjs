// The bridge as the page sees it: backend.<namespace>.<Type>.<Operation>() against the real
// debt service and notes object of the browser host, each test on a fresh temporary HOME.
import { after, before, test } from 'node:test'
import assert from 'node:assert/strict'
import { mkdir, readFile, rm, stat } from 'node:fs/promises'
import path from 'node:path'
import { appMounted, startHost, openPage, makeTempHome, launchBrowser, pageErrorTexts } from './harness.mjs'

const PARSE_ERROR = 'error parsing arguments: '

let browser
before(async () => { browser = await launchBrowser() })
after(() => browser.close())

// One host and one page for the body of a test; both go away afterwards.
async function withPage(body, { home } = {}) {
  const host = await startHost({ home })
  let opened
  try {
    opened = await openPage(host.url, { browser })
    await body({ host, page: opened.page })
    assert.deepEqual(pageErrorTexts(opened.pageErrors), [])
  } finally {
    if (opened) await opened.close()
    await host.stop()
  }
}

// Calls backend.<name>(...args) in the page. Playwright carries undefined, NaN and the
// infinities as they are, so the page's own JSON rules decide what travels.
function call(page, name, ...args) {
  return page.evaluate(async ({ name, args }) => {
    const operation = name.split('.').reduce((object, key) => object[key], globalThis.backend)
    try {
      return { value: await operation(...args) }
    } catch (reason) {
      return { rejected: reason, type: typeof reason }
    }
  }, { name, args })
}

async function retrieve(page) {
  const { value } = await call(page, 'debt.Debt.RetrieveDebts')
  return value
}

const CARD = ['5000.5', '100', '150', '19.99', 'Visa', 'Credit Card']

test('every bound operation is there, and exists before the page\'s own code runs', async () => {
  await withPage(async ({ page }) => {
    // The bridge scripts are the first two children of the head as served, and run as they are
    // parsed (the page may add styles before them later).
    const head = await page.evaluate(async () => {
      const served = new DOMParser().parseFromString(await (await fetch(location.href)).text(), 'text/html')
      return [...served.head.children].slice(0, 2).map((element) => ({
        tag: element.tagName,
        src: element.getAttribute('src'),
        attributes: element.getAttributeNames(),
      }))
    })
    assert.deepEqual(head, [
      { tag: 'SCRIPT', src: '/__bridge/messaging.js', attributes: ['src'] },
      { tag: 'SCRIPT', src: '/__bridge/runtime.js', attributes: ['src'] },
    ])

    // Load the page again with a probe at the very start of the page's own script.
    let probed = false
    await page.route(/\/assets\/index-[^/]*\.js$/, async (route) => {
      const response = await route.fetch()
      const probe = `window.__probe = {
        retrieve: typeof backend.debt.Debt.RetrieveDebts,
        save: typeof backend.notes.Note.Save,
        early: backend.debt.Debt.RetrieveDebts().catch(String),
      };\n`
      probed = true
      await route.fulfill({ response, body: probe + await response.text() })
    })
    await page.reload()
    await appMounted(page)
    assert.ok(probed, "the page's own script was loaded")
    const probe = await page.evaluate(async () => ({
      retrieve: window.__probe.retrieve,
      save: window.__probe.save,
      early: await window.__probe.early,
    }))
    assert.deepEqual(probe, { retrieve: 'function', save: 'function', early: [] })

    const names = await page.evaluate(() => {
      const found = []
      for (const [space, types] of Object.entries(backend)) {
        for (const [type, operations] of Object.entries(types)) {
          for (const [name, fn] of Object.entries(operations)) {
            if (typeof fn === 'function') found.push(`${space}.${type}.${name}`)
          }
        }
      }
      return found.sort()
    })
    assert.deepEqual(names, [
      'backup.Backups.Deleted',
      'backup.Backups.Export',
      'backup.Backups.Import',
      'backup.Backups.List',
      'backup.Backups.Make',
      'backup.Backups.Problem',
      'backup.Backups.Restore',
      'backup.Backups.UndoDelete',
      'debt.Debt.CreateDebtItem',
      'debt.Debt.DeleteDebtItem',
      'debt.Debt.RetrieveDebts',
      'debt.Debt.UpdateDebtItem',
      'ledger.Payments.Dismiss',
      'ledger.Payments.Estimate',
      'ledger.Payments.History',
      'ledger.Payments.Latest',
      'ledger.Payments.Missed',
      'ledger.Payments.Post',
      'ledger.Payments.Progress',
      'ledger.Payments.Record',
      'ledger.Payments.SetBalanceDate',
      'ledger.Payments.Undo',
      'ledger.Statements.Import',
      'ledger.Statements.Read',
      'notes.Note.ReadNotes',
      'notes.Note.Save',
      'notes.Note.UpdateNotesBody',
      'notes.Note.UpdateNotesTitle',
      'plan.Planner.BudgetFor',
      'plan.Planner.Calendar',
      'plan.Planner.Keep',
      'plan.Planner.Plan',
      'plan.Planner.Plans',
      'plan.Planner.ReadChoices',
      'plan.Planner.SaveChoices',
      'plan.Planner.Track',
      'settings.Settings.Read',
      'settings.Settings.Save',
      'terms.Terms.Read',
      'terms.Terms.Save',
    ])
  })
})

test('an empty store gives [] and no notes file gives ""', async () => {
  await withPage(async ({ page }) => {
    assert.deepEqual(await call(page, 'debt.Debt.RetrieveDebts'), { value: [] })
    assert.deepEqual(await call(page, 'notes.Note.ReadNotes'), { value: '' })
  })
})

test('a create without an id stores the debt under identity 1, kept in debt.db', async () => {
  await withPage(async ({ host, page }) => {
    assert.deepEqual(await call(page, 'debt.Debt.CreateDebtItem', undefined, 15, ...CARD), { value: null })
    assert.deepEqual(await retrieve(page), [{
      id: 1, dueDay: 15, name: 'Visa', type: 'Credit Card',
      total: '5000.5', monthlyMin: '100', monthlyActual: '150', interest: '19.99',
    }])
    assert.ok((await stat(path.join(host.home, 'debt.db'))).size > 0)

    // The eight arguments fill the fields of the same names; update and delete go by id.
    assert.deepEqual(
      await call(page, 'debt.Debt.UpdateDebtItem', 1, 31, '4000', '90', '140', '18', 'Visa Gold', 'Credit Card'),
      { value: null })
    const [updated] = await retrieve(page)
    assert.deepEqual([updated.id, updated.dueDay, updated.total, updated.name], [1, 31, '4000', 'Visa Gold'])
    await call(page, 'debt.Debt.CreateDebtItem', null, 1, '1', '1', '1', '1', 'Car', 'Car Loan')
    assert.deepEqual((await retrieve(page)).map((debt) => debt.id), [1, 2])
    assert.deepEqual(await call(page, 'debt.Debt.DeleteDebtItem', 1), { value: null })
    assert.deepEqual((await retrieve(page)).map((debt) => debt.name), ['Car'])
  })
})

test('debts and notes outlive the host: a new run on the same HOME finds them', async () => {
  const home = await makeTempHome()
  try {
    await withPage(async ({ page }) => {
      await call(page, 'debt.Debt.CreateDebtItem', undefined, 3, ...CARD)
      await call(page, 'notes.Note.UpdateNotesBody', 'pay the car first')
    }, { home })
    await withPage(async ({ page }) => {
      assert.deepEqual((await retrieve(page)).map((debt) => [debt.id, debt.name]), [[1, 'Visa']])
      assert.deepEqual(await call(page, 'notes.Note.ReadNotes'), { value: 'pay the car first' })
    }, { home })
  } finally {
    await rm(home, { recursive: true, force: true })
  }
})

test('arguments that do not decode are rejected with plain text and store nothing', async () => {
  const badDueDays = [
    [5.5, 'a number with a fraction'],
    ['', 'the empty text'],
    ['5', 'a number as text'],
    [true, 'a boolean'],
    [[5], 'an array'],
    [{ day: 5 }, 'an object'],
    [1e21, 'a number written with an exponent'],
    [2 ** 63, 'a number beyond the signed 64-bit range'],
  ]
  await withPage(async ({ page }) => {
    await call(page, 'debt.Debt.CreateDebtItem', undefined, 15, ...CARD)
    const before = await retrieve(page)
    for (const [dueDay, what] of badDueDays) {
      for (const [operation, id] of [['CreateDebtItem', undefined], ['UpdateDebtItem', 1]]) {
        const outcome = await call(page, `debt.Debt.${operation}`, id, dueDay, '1', '1', '1', '1', 'Bad', 'Other')
        assert.equal(outcome.type, 'string', `${operation} with ${what}: rejected with a plain text`)
        assert.ok(outcome.rejected.startsWith(PARSE_ERROR), `${operation} with ${what}: ${outcome.rejected}`)
      }
    }
    // A text parameter given a number is refused as well.
    const numberName = await call(page, 'debt.Debt.CreateDebtItem', 0, 1, '1', '1', '1', '1', 42, 'Other')
    assert.ok(numberName.rejected?.startsWith(PARSE_ERROR), JSON.stringify(numberName))
    assert.deepEqual(await retrieve(page), before)
  })
})

test('wrong argument counts give the exact count text', async () => {
  const cases = [
    [['debt.Debt.CreateDebtItem', 0, 1, '1', '1', '1', '1', 'Name'],
      "received 7 arguments to method 'debt.Debt.CreateDebtItem', expected 8"],
    [['debt.Debt.CreateDebtItem', 0, 1, '1', '1', '1', '1', 'Name', 'Type', 'extra'],
      "received 9 arguments to method 'debt.Debt.CreateDebtItem', expected 8"],
    [['debt.Debt.RetrieveDebts', 1],
      "received 1 arguments to method 'debt.Debt.RetrieveDebts', expected 0"],
    [['notes.Note.UpdateNotesBody'],
      "received 0 arguments to method 'notes.Note.UpdateNotesBody', expected 1"],
  ]
  await withPage(async ({ page }) => {
    for (const [[name, ...args], text] of cases) {
      assert.deepEqual(await call(page, name, ...args), { rejected: PARSE_ERROR + text, type: 'string' })
    }
    assert.deepEqual(await retrieve(page), [])
  })
})

test('absent, null and non-finite arguments travel as null and arrive as zero values', async () => {
  await withPage(async ({ page }) => {
    assert.deepEqual(
      await call(page, 'debt.Debt.CreateDebtItem', undefined, NaN, undefined, null, -Infinity, Infinity, 'Only a name', null),
      { value: null })
    assert.deepEqual(await retrieve(page), [{
      id: 1, dueDay: 0, name: 'Only a name', type: '',
      total: '', monthlyMin: '', monthlyActual: '', interest: '',
    }])
  })
})

test('notes: saved text reads back as written, in the file byte for byte', async () => {
  const texts = [
    'line one\nline two\r\nno final line feed',
    'Zürich – 東京 <b>&amp;</b> \u2028',
    '',
  ]
  await withPage(async ({ host, page }) => {
    const file = path.join(host.home, 'debt-notes.txt')
    for (const text of texts) {
      assert.deepEqual(await call(page, 'notes.Note.UpdateNotesBody', text), { value: null })
      assert.deepEqual(await call(page, 'notes.Note.ReadNotes'), { value: text })
      assert.equal(await readFile(file, 'utf8'), text)
    }
    // A lone surrogate cannot be UTF-8: it arrives as U+FFFD.
    await call(page, 'notes.Note.UpdateNotesBody', 'a\uD800b')
    assert.deepEqual(await call(page, 'notes.Note.ReadNotes'), { value: 'a\uFFFDb' })
    assert.equal(((await stat(file)).mode & 0o777), 0o600)
  })
})

test('notes: a body of several megabytes goes through the socket both ways', async () => {
  await withPage(async ({ page }) => {
    const outcome = await page.evaluate(async () => {
      // Random letters, so that the socket's compression cannot shrink the frames.
      const letters = 'abcdefghijklmnopqrstuvwxyzñé東京0123456789 \n'
      let state = 2463534242
      let body = ''
      for (let i = 0; i < 3 * 1024 * 1024; i++) {
        state ^= state << 13; state ^= state >>> 17; state ^= state << 5  // xorshift32
        body += letters[(state >>> 0) % letters.length]
      }
      await backend.notes.Note.UpdateNotesBody(body)
      return (await backend.notes.Note.ReadNotes()) === body
    })
    assert.equal(outcome, true)
  })
})

// Arguments over 64 KiB leave the page outside the call's JSON and are put back by the host:
// every character must arrive, whatever the argument's place among the others.
test('long arguments arrive whole in any place among the arguments', async () => {
  await withPage(async ({ host, page }) => {
    const outcome = await page.evaluate(async () => {
      const awkward = '"\\/\b\f\n\r\t\u0000\u001f\u007f<>&\u2028\u2029 é 東京 😀 '
      const long = '\uDC00' + awkward.repeat(Math.ceil(70000 / awkward.length)) + '\uD800'
      // A call the host cannot make sense of is dropped: it fails here instead of hanging.
      const outcomeOf = (promise) => Promise.race([
        promise.then((value) => ({ value }), (rejected) => ({ rejected })),
        new Promise((settle) => setTimeout(() => settle({ unanswered: true }), 20000)),
      ])
      const saved = await outcomeOf(backend.notes.Note.UpdateNotesBody(long))
      const notes = (await outcomeOf(backend.notes.Note.ReadNotes())).value
      const request = JSON.stringify({ strategy: 'avalanche', budget: '' })
      const padded = request.slice(0, -1) + ' '.repeat(70000) + '}'
      const budgetFor = backend.plan.Planner.BudgetFor
      return {
        saved,
        notes: notes === '\uFFFD' + long.slice(1, -1) + '\uFFFD',
        notesLength: notes.length,
        first: [await outcomeOf(budgetFor(padded, '2030-01')), await outcomeOf(budgetFor(request, '2030-01'))],
        last: [await outcomeOf(budgetFor(request, 'x'.repeat(70000))), await outcomeOf(budgetFor(request, 'x'))],
        both: [await outcomeOf(budgetFor(padded, ' '.repeat(80000))), await outcomeOf(budgetFor(request, ' '))],
        missing: [await outcomeOf(budgetFor(undefined, long)), await outcomeOf(budgetFor(null, 'x'))],
      }
    })
    assert.deepEqual(outcome.saved, { value: null })
    assert.equal(outcome.notes, true, `notes of ${outcome.notesLength} characters came back changed`)
    for (const name of ['first', 'last', 'both', 'missing']) {
      assert.deepEqual(outcome[name][0], outcome[name][1], name)
    }
    assert.ok('rejected' in outcome.last[0], 'a debt-free month of 70,000 letters is refused')
    assert.match(await readFile(path.join(host.home, 'debt-notes.txt'), 'utf8'), /^\uFFFD"\\\/\x08/)
  })
})

test('notes: two UpdateNotesBody calls in flight each settle', async () => {
  await withPage(async ({ host, page }) => {
    const outcome = await page.evaluate(async () => {
      const settled = await Promise.allSettled([
        backend.notes.Note.UpdateNotesBody('first'),
        backend.notes.Note.UpdateNotesBody('second'),
      ])
      return { settled, read: await backend.notes.Note.ReadNotes() }
    })
    assert.deepEqual(outcome.settled, [
      { status: 'fulfilled', value: null },
      { status: 'fulfilled', value: null },
    ])
    assert.ok(['first', 'second'].includes(outcome.read), outcome.read)
    assert.equal(await readFile(path.join(host.home, 'debt-notes.txt'), 'utf8'), outcome.read)
  })
})

test('notes: Save is callable, and a failed save rejects with its text', async () => {
  await withPage(async ({ host, page }) => {
    assert.deepEqual(await call(page, 'notes.Note.Save'), { value: null })
    assert.equal(await readFile(path.join(host.home, 'debt-notes.txt'), 'utf8'), '')
  })
  const home = await makeTempHome()
  try {
    // A directory where the notes file belongs: every save fails (also as root).
    await mkdir(path.join(home, 'debt-notes.txt'))
    await withPage(async ({ page }) => {
      for (const [name, ...args] of [['notes.Note.UpdateNotesBody', 'lost'], ['notes.Note.Save']]) {
        const outcome = await call(page, name, ...args)
        assert.equal(outcome.type, 'string', name)
        assert.ok(outcome.rejected.length > 0, name)
        assert.ok(!outcome.rejected.startsWith(PARSE_ERROR), outcome.rejected)
        assert.ok(outcome.rejected.includes('debt-notes.txt'), outcome.rejected)
      }
    }, { home })
  } finally {
    await rm(home, { recursive: true, force: true })
  }
})

test('unknown methods and malformed messages get no answer and break nothing', async () => {
  await withPage(async ({ host, page }) => {
    const frames = []
    page.on('websocket', (socket) => socket.on('framereceived', ({ payload }) => frames.push(String(payload))))
    await page.reload()
    await page.evaluate(() => {
      const send = globalThis.__tallowin_send
      send(JSON.stringify({ id: 'lost-1', method: 'debt.Debt.Nothing', params: [] }))
      send(JSON.stringify({ id: 'lost-2', method: 'debt.debt.retrievedebts', params: [] }))
      for (const garbage of ['not json', '[]', 'null', '{"id":7}', '['.repeat(10000), '{"id":"x","method":5}']) {
        send(garbage)
      }
    })
    assert.deepEqual(await call(page, 'debt.Debt.RetrieveDebts'), { value: [] })
    for (let i = 0; i < 50 && !host.stderr().includes('debt.debt.retrievedebts'); i++) {
      await new Promise((resolve) => setTimeout(resolve, 100))
    }
    assert.match(host.stderr(), /ERR \| method 'debt\.Debt\.Nothing' not registered/)
    assert.match(host.stderr(), /ERR \| method 'debt\.debt\.retrievedebts' not registered/)
    assert.deepEqual(frames.filter((frame) => frame.includes('lost-')), [])
  })
})

test('each answer goes back on the socket that carried its call', async () => {
  await withPage(async ({ page }) => {
    const outcome = await page.evaluate(async () => {
      // A second socket of the same page, with the token its own messaging script holds.
      const script = await (await fetch('/__bridge/messaging.js')).text()
      const token = script.match(/"([0-9a-f]{64})"/)[1]
      const socket = new WebSocket(`ws://${location.host}/__bridge/socket?token=${token}`)
      await new Promise((resolve) => { socket.onopen = resolve })
      const answer = new Promise((resolve) => { socket.onmessage = (event) => resolve(event.data) })
      socket.send(new Uint8Array([1, 2, 3]))  // binary frames are no calls
      socket.send(JSON.stringify({ id: 'second-socket', method: 'notes.Note.ReadNotes', params: [] }))
      const own = await backend.debt.Debt.RetrieveDebts()
      return { answer: JSON.parse(await answer), own }
    })
    assert.deepEqual(outcome, { answer: { id: 'second-socket', result: '', error: '' }, own: [] })
  })
})
