// Runs inside the game's module before main: the page's options as the game's command line,
// the game's files into its file system, and the store kept in the browser's storage.
//
// In the browser, the page (page.js) has set Module.page to its hooks and Module.list to the
// pack's file list (files.json). Under node (the parity run), the command line is node's,
// and the real folders are mounted: /host is the current folder, /assets and /fonts the site's.

/* global Module, FS, IDBFS, NODEFS, addRunDependency, removeRunDependency */

(function () {
  // (The runtime's own ENVIRONMENT_IS_NODE is not set yet when this runs.)
  var node = typeof process === 'object' && typeof process.versions === 'object' &&
    typeof process.versions.node === 'string';
  if (node) {
    // This runtime would fetch() the code, which node cannot do for a file: read it here.
    Module['wasmBinary'] = require('fs').readFileSync(require('path').join(__dirname, 'bramble-tots.wasm'));
    Module['preRun'] = (Module['preRun'] || []).concat([function () {
      var path = require('path');
      var site = process.env.BT_WEB_SITE || __dirname;
      FS.mkdir('/host');
      FS.mount(NODEFS, { root: process.cwd() }, '/host');
      ['assets', 'fonts'].forEach(function (dir) {
        FS.mkdir('/' + dir);
        FS.mount(NODEFS, { root: path.join(site, dir) }, '/' + dir);
      });
    }]);
    return;
  }

  var page = Module['page'];

  // [SECTION] Options from the address: ?seed=N, ?script=FILE (a timed input script, for tests),
  // ?ads=simulate|grant|off, ?trace=1 (the trace as JSON lines on the console).
  var query = new URLSearchParams(location.search);
  var args = [];
  var width = Math.max(64, Math.round(window.innerWidth));
  var height = Math.max(64, Math.round(window.innerHeight));
  args.push('--size', width + 'x' + height, '--store', '/store/store');
  // What the grown-ups' corner sets is kept beside the store, in the browser's storage too.
  args.push('--settings', '/store/desktop.conf');
  if (query.has('seed')) args.push('--seed', query.get('seed'));
  if (query.has('ads')) args.push('--ads', query.get('ads'));
  if (query.get('trace') === '1') args.push('--trace', '-');
  if (query.has('script')) args.push('--script', '/script.txt');
  Module['arguments'] = args;

  function fail(text) {
    if (page) page.fail(text);
  }

  // [SECTION] Files: every asset and font comes in one pack (files.json says where each lies in
  // it), from the service worker's cache of this build on a later visit, else from the server.
  // A file the pack lacks is simply absent: the game reports it when a screen needs it.
  function fetchPack() {
    var list = Module['list'];
    return fetch(list.pack).then(function (r) {
      if (!r.ok) throw new Error('HTTP ' + r.status);
      if (!r.body || !r.body.getReader) return r.arrayBuffer();
      // Read it piece by piece for the progress bar.
      var reader = r.body.getReader();
      var bytes = new Uint8Array(list.size);
      var at = 0;
      function more() {
        return reader.read().then(function (step) {
          if (step.done) return bytes.buffer.slice(0, at);
          if (at + step.value.length > bytes.length) throw new Error('the pack is larger than its list says');
          bytes.set(step.value, at);
          at += step.value.length;
          if (page) page.progress(at / (list.size || 1));
          return more();
        });
      }
      return more();
    }).then(function (buffer) {
      if (buffer.byteLength !== list.size) throw new Error('the pack is incomplete');
      list.files.forEach(function (f) {
        var dir = f.name.substring(0, f.name.lastIndexOf('/'));
        if (dir) FS.mkdirTree('/' + dir);
        FS.writeFile('/' + f.name, new Uint8Array(buffer, f.offset, f.size));
      });
    }).catch(function (e) {
      fail('The game\'s pictures and sounds could not be loaded (' + e.message + '). Please check the connection and reload.');
      throw e;
    });
  }

  function fetchFiles() {
    var work = [fetchPack()];
    var script = query.get('script');
    if (script) {
      work.push(fetch(script).then(function (r) {
        if (!r.ok) throw new Error('HTTP ' + r.status);
        return r.text();
      }).then(function (text) {
        FS.writeFile('/script.txt', text);
      }, function (e) {
        fail('The script "' + script + '" could not be loaded (' + e.message + ').');
        throw e;
      }));
    }
    return Promise.all(work);
  }

  // [SECTION] The store: /store is kept in IndexedDB. It is read before the game starts and
  // saved after every frame that wrote it; saves never overlap, a save asked for during one
  // runs after it.
  var saving = false;
  var again = false;
  Module['saveStore'] = function () {
    if (saving) {
      again = true;
      return;
    }
    saving = true;
    FS.syncfs(false, function (err) {
      saving = false;
      if (err) {
        var why = (err && (err.message || err.name || err.errno)) || 'unknown error';
        Module['ccall']('bt_web_store_failed', null, ['string'], [String(why)]);
      }
      if (page) page.stored(!err);
      if (again) {
        again = false;
        Module['saveStore']();
      }
    });
  };

  Module['preRun'] = (Module['preRun'] || []).concat([function () {
    FS.mkdir('/store');
    try {
      FS.mount(IDBFS, {}, '/store');
    } catch (e) {
      console.error('bramble-tots: the browser keeps no storage here; flags last for this visit');
    }
    addRunDependency('bt-store');
    FS.syncfs(true, function (err) {
      if (err) console.error('bramble-tots: cannot read the stored flags (' + err + '); starting empty');
      removeRunDependency('bt-store');
    });
    addRunDependency('bt-files');
    fetchFiles().then(function () {
      removeRunDependency('bt-files');
    }, function () {});
  }]);
})();
