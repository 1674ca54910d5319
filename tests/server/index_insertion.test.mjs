// The served index, read by a real HTML parser (parse5, the parser inside jsdom): the two bridge scripts are the first
// two children of the head, messaging script first, and the rest of the document is what the
// page's own index gives.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import path from 'node:path';

const frontend = process.env.FRONTEND_DIR;
const probe = process.env.INDEX_PROBE;
assert.ok(frontend && probe, 'FRONTEND_DIR and INDEX_PROBE are set');
const pageRequire = createRequire(path.join(frontend, 'package.json'));
const { parse, serialize } = createRequire(pageRequire.resolve('jsdom'))('parse5');

function headOf(document) {
  const html = document.childNodes.find((node) => node.nodeName === 'html');
  return html.childNodes.find((node) => node.nodeName === 'head');
}

function describeNode(node) {
  if (!node) return 'nothing';
  const attributes = (node.attrs ?? []).map((a) => `${a.name}=${a.value}`).join(' ');
  return `${node.nodeName} ${attributes} children=${node.childNodes?.length ?? 0}`;
}

const handWritten = [
  readFileSync(path.join(frontend, 'index.html'), 'utf8'),
  '<!DOCTYPE html><html><head><title>x</title></head><body></body></html>',
  '<!DOCTYPE html><title>implied head</title><p>x',
  '<!-- <head> --><html lang="a>b"><HEAD class=\'c>d\'><meta charset="utf-8">',
  'plain text only',
  '',
  '<!DOCTYPE html PUBLIC "x>"><head>',
  '<html ="a>b"><head><title>t</title>',
  '<html a= ="x>"><head>',
  '</html><head><title>t</title>',
  '<?xml version="1.0"?><head/><title>t</title>',
];

const fragments = [
  '<!DOCTYPE html>', '<!doctype html>', '<!-- c -->', '<!-- <head> -->', '<!---->', '<!-->', '<?pi x?>',
  '\n', '  ', '<html>', '<html lang="a>b">', "<HTML data-x='<head>'>", '<head>', '<HEAD class=x>', '<head/>',
  '<title>t</title>', '<meta charset="utf-8">', 'text', '<p>para</p>', '<body>', '</div>', '</head>', '</html>',
  '<br>', '</br>', "<script>var s='<head>'</script>", '<template>x</template>', '<html ="a>b">',
  '<html a= ="x>">', '< head>', '<style>h{}</style>', '<link rel=x href=y>', '<headx>', '<!-- a -- b --->',
];

function generated(count) {
  let seed = 12345;
  const next = (n) => { seed = (seed * 1103515245 + 12345) % 2147483648; return seed % n; };
  const documents = [];
  for (let i = 0; i < count; i += 1) {
    let text = '';
    for (let k = next(9); k > 0; k -= 1) text += fragments[next(fragments.length)];
    if (next(10) === 0) text += next(2) ? '<head' : '<html';
    documents.push(text);
  }
  return documents;
}

test('the bridge scripts come first in the head of any index', () => {
  const documents = [...handWritten, ...generated(400)];
  const served = JSON.parse(execFileSync(probe, { input: JSON.stringify(documents), encoding: 'utf8' }));
  assert.equal(served.length, documents.length);
  documents.forEach((original, i) => {
    const document = parse(served[i]);
    const head = headOf(document);
    const describe = `document ${i}: ${JSON.stringify(original)}`;
    assert.equal(describeNode(head.childNodes[0]), 'script src=/__bridge/messaging.js children=0', describe);
    assert.equal(describeNode(head.childNodes[1]), 'script src=/__bridge/runtime.js children=0', describe);
    head.childNodes.splice(0, 2);
    assert.equal(serialize(document), serialize(parse(original)), describe);
  });
});
