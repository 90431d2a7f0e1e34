// How one file of the store's folder is merged when the page saves it to the browser's storage,
// where another tab of the game may have saved it since this one last looked (web/pre.js).
//
// `base` is the file as this tab last read it from or wrote it to the browser's storage,
// `local` as it is now in this tab, `remote` as it is now in the browser's storage; each a
// Uint8Array, or null for no file. The result is what both are to hold (null: no file): the
// other tab's file with this tab's changes on top, as the desktop's store does under its lock
// (the keys this tab set or removed since `base`, and no other). A file that is not a store on
// either side is not merged by key: this tab's newer one is kept.

/* exported btStoreFile */

// btStoreFile.merge(base, local, remote) gives the merged file; btStoreFile.same(a, b) compares two.
var btStoreFile = (function () {
  'use strict';

  function same(a, b) {
    if (a === null || b === null) return a === b;
    if (a.length !== b.length) return false;
    for (var i = 0; i < a.length; ++i)
      if (a[i] !== b[i]) return false;
    return true;
  }

  // A store's text: a first line (the header), then "key=value" lines; keys are kept as written
  // (the store escapes '=' in them). Null when the bytes are not such a text.
  function parse(bytes) {
    var text;
    try {
      text = new TextDecoder('utf-8', { fatal: true }).decode(bytes);
    } catch (e) {
      return null;
    }
    var lines = text.split('\n');
    var header = lines[0].replace(/\r$/, '');
    if (!/^bramble-tots-store \d+$/.test(header)) return null;
    var values = new Map();
    for (var i = 1; i < lines.length; ++i) {
      var line = lines[i].replace(/\r$/, '');
      if (line === '') continue;
      var eq = line.indexOf('=');
      if (eq <= 0) return null;
      values.set(line.slice(0, eq), line.slice(eq + 1));
    }
    return { header: header, values: values };
  }

  function serialise(header, values) {
    var keys = Array.from(values.keys()).sort();
    var text = header + '\n';
    keys.forEach(function (k) { text += k + '=' + values.get(k) + '\n'; });
    return new TextEncoder().encode(text);
  }

  function merge(base, local, remote) {
    if (same(local, base)) return remote;  // nothing changed here
    if (same(remote, base) || same(remote, local)) return local;  // nothing changed there
    if (local === null) return remote;  // removed here, changed there: the change is kept
    if (remote === null) return local;
    var mine = parse(local);
    var theirs = parse(remote);
    if (!mine || !theirs || mine.header !== theirs.header) return local;
    var was = (base && parse(base)) || { values: new Map() };
    var out = new Map(theirs.values);
    var keys = new Set(Array.from(was.values.keys()).concat(Array.from(mine.values.keys())));
    keys.forEach(function (k) {
      if (mine.values.get(k) === was.values.get(k)) return;
      if (mine.values.has(k)) out.set(k, mine.values.get(k));
      else out.delete(k);
    });
    return serialise(mine.header, out);
  }

  return { merge: merge, same: same };
})();
