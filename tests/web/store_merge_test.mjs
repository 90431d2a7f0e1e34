// The merge of one file of the store's folder when two tabs save it (web/store_merge.js), as a
// table: what this tab last agreed with the browser's storage, what it holds now, what the
// storage holds now, and what both are to hold.
//
//   node tests/web/store_merge_test.mjs

import fs from 'node:fs';
import path from 'node:path';
import vm from 'node:vm';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
const context = { TextDecoder, TextEncoder };
vm.runInNewContext(fs.readFileSync(path.join(here, '../../web/store_merge.js'), 'utf8') +
  '\nthis.btStoreFile = btStoreFile;', context);
const { merge } = context.btStoreFile;

const H = 'bramble-tots-store 1';
// A store's text from its lines; null for no file.
const store = (...lines) => [H, ...lines].join('\n') + '\n';
const bytes = (text) => (text === null ? null : new TextEncoder().encode(text));
const textOf = (b) => (b === null ? null : new TextDecoder().decode(b));

const cases = [
  // name, base, local, remote, expected
  ['nothing changed here: the other tab\'s file', store('a=true'), store('a=true'),
    store('a=true', 'b=true'), store('a=true', 'b=true')],
  ['nothing changed there: this tab\'s file', store('a=true'), store('a=true', 'c=false'),
    store('a=true'), store('a=true', 'c=false')],
  ['both set other keys: both kept', store('a=true'), store('a=true', 'mine=true'),
    store('a=true', 'theirs=true'), store('a=true', 'mine=true', 'theirs=true')],
  ['a key only the other tab changed keeps its newer value', store('a=false', 'b=false'),
    store('a=false', 'b=true'), store('a=true', 'b=false'), store('a=true', 'b=true')],
  ['a key both changed takes this tab\'s value', store('a=false'), store('a=true', 'x=true'),
    store('a=false', 'y=true'), store('a=true', 'x=true', 'y=true')],
  ['a key removed here goes, the other tab\'s new key stays', store('gone=true', 'k=true'),
    store('k=true'), store('gone=true', 'k=true', 'new=true'), store('k=true', 'new=true')],
  ['a key removed there stays removed', store('gone=true', 'k=true'),
    store('gone=true', 'k=true', 'mine=true'), store('k=true'), store('k=true', 'mine=true')],
  ['a file both tabs made first: both sets of keys', null, store('a=true'), store('b=true'),
    store('a=true', 'b=true')],
  ['a file only the other tab has comes here', null, null, store('b=true'), store('b=true')],
  ['a file the other tab removed, unchanged here: removed', store('a=true'), store('a=true'),
    null, null],
  ['a file removed here, changed there: the change is kept', store('a=true'), null,
    store('a=true', 'b=true'), store('a=true', 'b=true')],
  ['line ends with CR are read', store('a=true'), store('a=true', 'm=true'),
    [H, 'a=true', 't=true', ''].join('\r\n'), store('a=true', 'm=true', 't=true')],
  ['an escaped key is one key', store('x%3Dy=false'), store('x%3Dy=true'),
    store('x%3Dy=false', 'z=true'), store('x%3Dy=true', 'z=true')],
  ['the other tab\'s file is not a store: this tab\'s', store('a=true'), store('a=true', 'b=true'),
    'garbage\nline', store('a=true', 'b=true')],
  ['this tab\'s file is not a store: this tab\'s', store('a=true'), 'no header', store('b=true'),
    'no header'],
];

let failed = 0;
for (const [name, base, local, remote, expected] of cases) {
  const got = textOf(merge(bytes(base), bytes(local), bytes(remote)));
  if (got === expected) {
    console.log(`ok   ${name}`);
  } else {
    failed++;
    console.log(`FAIL ${name}: got ${JSON.stringify(got)}, expected ${JSON.stringify(expected)}`);
  }
}
console.log(`${cases.length - failed} passed, ${failed} failed`);
process.exit(failed ? 1 : 0);
