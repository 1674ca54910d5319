// The windows' messaging scripts, each in a fresh script context: both say that the window
// reports its downloads, and the Windows one hands a posted report to the page's receiver of
// reports and every other posted text to the runtime script.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import vm from 'node:vm';

const source = (path) => readFileSync(new URL(`../../${path}`, import.meta.url), 'utf8');

test('the GTK window says it reports downloads', () => {
  const page = vm.createContext({ window: { webkit: { messageHandlers: { tallowinBridge: { postMessage() {} } } } } });
  vm.runInContext(source('shell/bridge/webkit_messaging.js'), page);
  assert.equal(page.__tallowin_saves_reported, true);
});

test('the Windows window hands reports and answers each to its own receiver', () => {
  let listener;
  const webview = { postMessage() {}, addEventListener: (type, handler) => { if (type === 'message') listener = handler; } };
  const page = vm.createContext({ window: { chrome: { webview } } });
  vm.runInContext(source('shell/webview2/webview2_messaging.js'), page);
  assert.equal(page.__tallowin_saves_reported, true);
  const reports = [];
  const answers = [];
  page.__tallowin_saved = (text) => reports.push(text);
  page.__tallowin_receive = (text) => answers.push(text);
  const report = '{"save":{"address":"blob:http://tallowin.invalid/1","outcome":"cancelled"}}';
  const answer = '{"id":"a-1","result":{"save":1}}';
  for (const data of [report, answer, { not: 'text' }]) listener({ data });
  assert.deepEqual(reports, [report]);
  assert.deepEqual(answers, [answer]);
});
