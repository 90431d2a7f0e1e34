// Runs inside the game's module before main: the page's options as the game's command line,
// the game's files into its file system, and the store kept in the browser's storage.
//
// In the browser, the page (page.js) has set Module.page to its hooks and Module.files to the
// list of files to fetch (files.json). Under node (the parity run), the command line is node's,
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
  if (query.has('seed')) args.push('--seed', query.get('seed'));
  if (query.has('ads')) args.push('--ads', query.get('ads'));
  if (query.get('trace') === '1') args.push('--trace', '-');
  if (query.has('script')) args.push('--script', '/script.txt');
  Module['arguments'] = args;

  function fail(text) {
    if (page) page.fail(text);
  }

  // A file's name as a relative address (asset names may hold spaces).
  function urlOf(name) {
    return name.split('/').map(encodeURIComponent).join('/');
  }

  // [SECTION] Files: every asset and font. On a visit after the first, they come straight from
  // the service worker's cache of this build (far quicker than one request each through the
  // worker); otherwise from the server. A file the server does not have is left out: the game
  // reports it when it needs it.
  function fetchFiles() {
    var files = Module['files'] || [];
    var total = files.reduce(function (n, f) { return n + f.size; }, 0) || 1;
    var done = 0;
    var next = 0;
    var cached = null;
    function get(url) {
      return (cached ? cached.match(url) : Promise.resolve(null)).then(function (hit) {
        return hit || fetch(url);
      });
    }
    function one() {
      if (next >= files.length) return Promise.resolve();
      var f = files[next++];
      return get(urlOf(f.name)).then(function (r) {
        if (!r.ok) return null;
        return r.arrayBuffer();
      }).then(function (data) {
        if (data) {
          var dir = f.name.substring(0, f.name.lastIndexOf('/'));
          if (dir) FS.mkdirTree('/' + dir);
          FS.writeFile('/' + f.name, new Uint8Array(data));
        }
        done += f.size;
        if (page) page.progress(done / total);
      }, function () {
        done += f.size;
      }).then(one);
    }
    var opened = (typeof caches === 'object' && Module['version'] && navigator.serviceWorker &&
      navigator.serviceWorker.controller)
      ? caches.open('bramble-tots-' + Module['version']).then(function (c) { cached = c; }, function () {})
      : Promise.resolve();
    return opened.then(startAll);

    function startAll() {
      var workers = [];
      for (var i = 0; i < 16; ++i) workers.push(one());
      var script = query.get('script');
      if (script) {
        workers.push(fetch(script).then(function (r) {
          if (!r.ok) throw new Error('HTTP ' + r.status);
          return r.text();
        }).then(function (text) {
          FS.writeFile('/script.txt', text);
        }, function (e) {
          fail('The script "' + script + '" could not be loaded (' + e.message + ').');
          throw e;
        }));
      }
      return Promise.all(workers);
    }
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
