// The page half of the bridge, run in a fresh script context per page load, against the real
// native half (bridge_probe serve) carrying calls over a pipe the way a window does.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawn, execFileSync } from 'node:child_process';
import { createInterface } from 'node:readline';
import vm from 'node:vm';

const probe = process.env.BRIDGE_PROBE;
assert.ok(probe, 'BRIDGE_PROBE names the bridge_probe program');
const runtimeScript = execFileSync(probe, ['runtime-script'], { encoding: 'utf8' });
const messagingScript = execFileSync(probe, ['messaging-script'], { encoding: 'utf8' });

// One native host shared by every page load of a test; answers are evaluated in the page
// they are meant for, as the window evaluates them in its web view.
function startHost() {
  const child = spawn(probe, ['serve'], { stdio: ['pipe', 'pipe', 'pipe'] });
  let stderr = '';
  child.stderr.on('data', (chunk) => { stderr += chunk; });
  const host = {
    page: null,
    sent: [],
    get log() { return stderr; },
    send(text) { host.sent.push(text); child.stdin.write(text + '\n'); },
    close() { child.stdin.end(); return new Promise((resolve) => child.on('close', resolve)); },
  };
  createInterface({ input: child.stdout }).on('line', (line) => {
    assert.ok(!line.includes('\u2028') && !line.includes('\u2029'), 'separators are escaped');
    vm.runInContext(line, host.page);
  });
  return host;
}

function loadPage(host, globals = {}) {
  const page = vm.createContext({ ...globals });
  page.__tallowin_send = (text) => host.send(text);
  vm.runInContext(runtimeScript, page);
  host.page = page;
  return page;
}

function inPage(page, expression) {
  return vm.runInContext(expression, page);
}

test('the first line hands over the description and the rest builds the functions', async (t) => {
  const [first] = runtimeScript.split('\n');
  assert.match(first, /^globalThis\.__tallowin_description = \{.*\};$/);
  const host = startHost();
  t.after(() => host.close());
  const page = loadPage(host, { backend: { probe: { kept: 1 } } });
  for (const name of ['Echo', 'Pair', 'Fail', 'Nothing', 'Slow', 'Throw']) {
    assert.equal(inPage(page, `typeof backend.probe.Probe.${name}`), 'function', name);
  }
  assert.equal(inPage(page, 'typeof backend.probe.Other.Ping'), 'function');
  assert.equal(inPage(page, 'backend.probe.kept'), 1, 'an existing object stays and gets the new members');
  assert.equal(inPage(page, 'typeof __tallowin_receive'), 'function');
});

test('calls settle with their results, rejections carry plain text', async (t) => {
  const host = startHost();
  t.after(() => host.close());
  const page = loadPage(host);
  const call = (expression) => inPage(page, expression);

  assert.equal(await call('backend.probe.Other.Ping()'), 'pong');
  assert.equal(await call('backend.probe.Probe.Nothing()'), null);
  assert.equal(await call('backend.probe.Probe.Pair(2, -3)'), '2,-3');
  const tricky = 'quote " backslash \\ </script> \u2028\u2029 \u00e9 \ud83d\ude00 \n end';
  assert.equal(await call(`backend.probe.Probe.Echo(${JSON.stringify(tricky)})`), tricky);
  assert.equal(await call('backend.probe.Probe.Echo("lone \\ud800")'), 'lone \ufffd');

  await assert.rejects(call('backend.probe.Probe.Fail("disk full")'), (reason) => reason === 'disk full');
  await assert.rejects(call('backend.probe.Probe.Throw()'),
    (reason) => typeof reason === 'string' && reason.startsWith('internal error'));
  assert.equal(await call('backend.probe.Probe.Echo("after the throw")'), 'after the throw');
});

test('arguments travel as the page writes JSON', async (t) => {
  const host = startHost();
  t.after(() => host.close());
  const page = loadPage(host);
  const call = (expression) => inPage(page, expression);

  assert.equal(await call('backend.probe.Probe.Pair(undefined, 7)'), '0,7');
  assert.equal(await call('backend.probe.Probe.Pair(NaN, Infinity)'), '0,0');
  assert.equal(await call('backend.probe.Probe.Echo(null)'), '');
  await assert.rejects(call('backend.probe.Probe.Pair(5.5, 1)'),
    (reason) => reason === 'error parsing arguments: cannot decode JSON number 5.5 into int64 (argument 1)');
  await assert.rejects(call('backend.probe.Probe.Pair("5", 1)'),
    (reason) => reason.startsWith('error parsing arguments: '));
  await assert.rejects(call('backend.probe.Probe.Pair(1e21, 1)'),
    (reason) => reason.startsWith('error parsing arguments: cannot decode JSON number 1e+21'));
  await assert.rejects(call('backend.probe.Probe.Pair(1)'),
    (reason) => reason === "error parsing arguments: received 1 arguments to method 'probe.Probe.Pair', expected 2");
  await assert.rejects(call('backend.probe.Other.Ping(undefined)'),
    (reason) => reason === "error parsing arguments: received 1 arguments to method 'probe.Other.Ping', expected 0");
  const sentBefore = host.sent.length;
  await assert.rejects(call('backend.probe.Probe.Echo(1n)'), (reason) => typeof reason === 'string');
  assert.equal(host.sent.length, sentBefore, 'a call that cannot be written is not sent');
  assert.match(host.log, /ERR \| error parsing arguments: received 1 arguments to method 'probe\.Probe\.Pair', expected 2\n/);
});

test('calls in flight settle in the order they finish, each with its own answer', async (t) => {
  const host = startHost();
  t.after(() => host.close());
  const page = loadPage(host);
  const order = [];
  const slow = inPage(page, 'backend.probe.Probe.Slow(400)').then((v) => order.push(v));
  const quick = inPage(page, 'backend.probe.Probe.Echo("quick")').then((v) => order.push(v));
  await Promise.all([slow, quick]);
  assert.deepEqual(order, ['quick', 'slow']);
  const ids = host.sent.map((text) => JSON.parse(text).id);
  assert.equal(new Set(ids).size, ids.length);
});

test('answers are data: unknown ids, stale pages and non-answers settle nothing', async (t) => {
  const host = startHost();
  t.after(() => host.close());
  const first = loadPage(host);
  const stale = inPage(first, 'backend.probe.Probe.Slow(300)');
  let staleSettled = false;
  stale.then(() => { staleSettled = true; }, () => { staleSettled = true; });
  const staleId = JSON.parse(host.sent.at(-1)).id;

  const second = loadPage(host);  // a reload: the old page's answer arrives in the new page
  const fresh = inPage(second, 'backend.probe.Probe.Echo("fresh")');
  assert.notEqual(JSON.parse(host.sent.at(-1)).id, staleId, 'ids differ between page loads');
  assert.equal(await fresh, 'fresh');
  await new Promise((resolve) => setTimeout(resolve, 600));
  assert.equal(staleSettled, false);

  second.marker = 0;
  for (const text of ['alert(1)', 'marker = 1', '{"id":"nope","result":1,"error":""}', 'null', '[]', '"text"']) {
    inPage(second, `__tallowin_receive(${JSON.stringify(text)})`);
  }
  assert.equal(second.marker, 0, 'an answer text is parsed, never run');
});

test('the WebKit messaging script posts each call message as text', async () => {
  const posted = [];
  const page = vm.createContext({});
  page.window = page;
  page.webkit = { messageHandlers: { tallowinBridge: { postMessage: (text) => posted.push(text) } } };
  vm.runInContext(messagingScript, page);
  vm.runInContext(runtimeScript, page);
  vm.runInContext('backend.probe.Probe.Pair(1, undefined)', page);
  assert.equal(posted.length, 1);
  assert.equal(typeof posted[0], 'string');
  const message = JSON.parse(posted[0]);
  assert.equal(message.method, 'probe.Probe.Pair');
  assert.deepEqual(message.params, [1, null]);
  assert.equal(typeof message.id, 'string');
});

test('a messaging script that takes whole calls gets them unwritten, and its failures reject', async (t) => {
  const host = startHost();
  t.after(() => host.close());
  const page = loadPage(host);
  const taken = [];
  page.__tallowin_send = () => assert.fail('the call went as text');
  page.__tallowin_send_call = (id, method, params) => {
    taken.push({ id, method, params });
    if (params[0] === 'refused') throw new Error('socket closed');
    host.send(JSON.stringify({ id, method, params }));
  };
  assert.equal(await inPage(page, 'backend.probe.Probe.Echo("whole")'), 'whole');
  assert.equal(await inPage(page, 'backend.probe.Probe.Pair(4, undefined)'), '4,0');
  await assert.rejects(inPage(page, 'backend.probe.Probe.Echo("refused")'), (reason) => reason === 'Error: socket closed');
  assert.deepEqual(taken.map(({ method, params }) => [method, [...params]]), [
    ['probe.Probe.Echo', ['whole']], ['probe.Probe.Pair', [4, undefined]], ['probe.Probe.Echo', ['refused']],
  ]);
  assert.equal(new Set(taken.map(({ id }) => id)).size, 3);
});
