// Runs inside the game's module before main: the page's options as the game's command line,
// the game's files into its file system, and the store kept in the browser's storage.
//
// In the browser, the page (page.js) has set Module.page to its hooks and its language, and
// Module.list to the packs' file list (files.json). Under node (the parity run), the command
// line is node's, and the real folders are mounted: /host is the current folder, /assets and
// /fonts the site's.

/* global Module, FS, NODEFS, addRunDependency, removeRunDependency, btStoreFile */

(function () {
  // (The runtime's own ENVIRONMENT_IS_NODE is not set yet when this runs.)
  var node = typeof process === 'object' && typeof process.versions === 'object' &&
    typeof process.versions.node === 'string';
  if (node) {
    // This runtime would fetch() the code, which node cannot do for a file: read it here (the
    // module's own, beside its script: bramble-tots.wasm or bramble-tots-simd.wasm).
    Module['wasmBinary'] = require('fs').readFileSync(__filename.replace(/\.js$/, '.wasm'));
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
  // ?ads=simulate|grant|off, ?trace=1 (the trace as JSON lines on the console); the language is
  // the page's choice.
  var query = new URLSearchParams(location.search);
  var args = [];
  var width = Math.max(64, Math.round(window.innerWidth));
  var height = Math.max(64, Math.round(window.innerHeight));
  args.push('--size', width + 'x' + height, '--store', '/store/store');
  if (page && page.language) args.push('--lang', page.language);
  // What the grown-ups' corner sets is kept beside the store, in the browser's storage too.
  args.push('--settings', '/store/desktop.conf');
  if (query.has('seed')) args.push('--seed', query.get('seed'));
  if (query.has('ads')) args.push('--ads', query.get('ads'));
  if (query.get('trace') === '1') args.push('--trace', '-');
  if (query.has('script')) args.push('--script', '/script.txt');
  Module['arguments'] = args;

  function fail(file, why) {
    if (page) page.fail('page.missing_file', { file: file + ': ' + why });
  }

  // [SECTION] Files: every asset and font comes in packs (files.json says where each file lies
  // in which): the base pack, and the pack of the game's language. Each comes from the service
  // worker's cache of this build on a later visit, else from the server. A file a pack lacks is
  // simply absent: the game reports it when a screen needs it.

  // Fetches one pack of the list (`entry`: its name, size and files); resolves with its bytes,
  // refusing a pack that is shorter or longer than the list says.
  Module['fetchPack'] = function (entry, onProgress) {
    return fetch(entry.pack).then(function (r) {
      if (!r.ok) throw new Error('HTTP ' + r.status);
      if (!r.body || !r.body.getReader) return r.arrayBuffer();
      // Read it piece by piece for the progress bar.
      var reader = r.body.getReader();
      var bytes = new Uint8Array(entry.size);
      var at = 0;
      function more() {
        return reader.read().then(function (step) {
          if (step.done) return bytes.buffer.slice(0, at);
          if (at + step.value.length > bytes.length) {
            reader.cancel();
            throw new Error('the pack is larger than its list says');
          }
          bytes.set(step.value, at);
          at += step.value.length;
          if (onProgress) onProgress(at);
          return more();
        });
      }
      return more();
    }).then(function (buffer) {
      if (buffer.byteLength !== entry.size)
        throw new Error('the pack is incomplete (' + buffer.byteLength + ' of ' + entry.size + ' bytes)');
      return buffer;
    });
  };

  // The pack's files follow each other in the order of the list.
  function unpack(entry, buffer) {
    var at = 0;
    entry.files.forEach(function (f) {
      var dir = f.name.substring(0, f.name.lastIndexOf('/'));
      if (dir) FS.mkdirTree('/' + dir);
      FS.writeFile('/' + f.name, new Uint8Array(buffer, at, f.size));
      at += f.size;
    });
  }

  function fetchFiles() {
    var list = Module['list'];
    var packs = [list];
    var lang = page && page.language && list.langs && list.langs[page.language];
    if (lang) packs.push(lang);
    var total = packs.reduce(function (n, p) { return n + p.size; }, 0) || 1;
    var got = packs.map(function () { return 0; });
    var work = packs.map(function (entry, i) {
      return Module['fetchPack'](entry, function (n) {
        got[i] = n;
        if (page) page.progress(got.reduce(function (a, b) { return a + b; }, 0) / total);
      }).then(function (buffer) {
        unpack(entry, buffer);
      }, function (e) {
        fail(entry.pack, e.message);
        throw e;
      });
    });
    var script = query.get('script');
    if (script) {
      work.push(fetch(script).then(function (r) {
        if (!r.ok) throw new Error('HTTP ' + r.status);
        return r.text();
      }).then(function (text) {
        FS.writeFile('/script.txt', text);
      }, function (e) {
        fail(script, e.message);
        throw e;
      }));
    }
    return Promise.all(work);
  }

  // [SECTION] The store: every file of the folder /store (the store and the files beside it)
  // is kept in IndexedDB, one entry per file (as emscripten's IDBFS lays them out, so what
  // earlier builds kept is read). The folder is read before the game starts and saved after
  // every frame that wrote one of its files.
  //
  // Another tab of the game may save the same folder. A save is one read-write transaction,
  // which IndexedDB runs after any other tab's: it reads each file as stored, lays this tab's
  // changes on top (btStoreFile.merge) and writes the result, so no tab's flags are lost. Saves
  // never overlap; one asked for during a save runs after it. A save that fails, or does not end
  // within a bounded time, is reported; the next one is tried.
  var DB_NAME = '/store';
  var OBJECTS = 'FILE_DATA';
  var DB_VERSION = 21;
  var FOLDER = '/store';
  var deadline = (page && page.saveDeadline) || 10000;  // ms
  var db = null;       // the open database; null: the flags last for this visit
  var agreed = {};     // path -> the bytes as last read from or written to the database
  var saving = false;
  var again = false;
  var lastFailure = '';
  var settled = [];    // called once no save is running or asked for

  function describe(e) {
    return String((e && (e.message || e.name)) || e || 'unknown error');
  }

  // Resolves with `work`'s result, or rejects once `ms` have passed.
  function within(ms, what, work) {
    return new Promise(function (resolve, reject) {
      var timer = setTimeout(function () {
        reject(new Error(what + ' did not finish within ' + ms / 1000 + ' s'));
      }, ms);
      work.then(function (v) { clearTimeout(timer); resolve(v); },
        function (e) { clearTimeout(timer); reject(e); });
    });
  }

  function openDb() {
    return new Promise(function (resolve, reject) {
      if (typeof indexedDB === 'undefined' || !indexedDB) throw new Error('no IndexedDB');
      var req = indexedDB.open(DB_NAME, DB_VERSION);
      req.onupgradeneeded = function () {
        var objects = req.result.objectStoreNames.contains(OBJECTS)
          ? req.transaction.objectStore(OBJECTS) : req.result.createObjectStore(OBJECTS);
        if (!objects.indexNames.contains('timestamp'))
          objects.createIndex('timestamp', 'timestamp', { unique: false });
      };
      req.onsuccess = function () { resolve(req.result); };
      req.onerror = function (e) {
        e.preventDefault();
        reject(req.error);
      };
    });
  }

  // The files kept apart from the store's own: locks and temporary files are each game's own.
  function kept(path) {
    var name = path.substring(path.lastIndexOf('/') + 1);
    return path.lastIndexOf(FOLDER + '/', 0) === 0 && !/\.lock$/.test(name) && !/\.tmp\./.test(name);
  }

  function bytesOf(contents) {
    if (contents instanceof Uint8Array) return contents;
    if (contents && (contents instanceof ArrayBuffer || Array.isArray(contents)))
      return new Uint8Array(contents);
    return null;
  }

  // The regular files of the folder now, path -> { bytes, mode }.
  function localFiles() {
    var out = {};
    (function walk(dir) {
      FS.readdir(dir).forEach(function (name) {
        if (name === '.' || name === '..') return;
        var path = dir + '/' + name;
        var st = FS.stat(path);
        if (FS.isDir(st.mode)) walk(path);
        else if (FS.isFile(st.mode) && kept(path))
          out[path] = { bytes: FS.readFile(path), mode: st.mode };
      });
    })(FOLDER);
    return out;
  }

  function readLocal(path) {
    try {
      return FS.readFile(path);
    } catch (e) {
      return null;
    }
  }

  function putLocal(path, bytes) {
    if (bytes) {
      var dir = path.substring(0, path.lastIndexOf('/'));
      if (dir) FS.mkdirTree(dir);
      FS.writeFile(path, bytes);
    } else {
      try {
        FS.unlink(path);
      } catch (e) { /* already gone */ }
    }
  }

  // Every stored file, path -> bytes, from `objects` of a running transaction.
  function readStored(objects, done) {
    var out = {};
    var req = objects.openCursor();
    req.onsuccess = function () {
      var cursor = req.result;
      if (!cursor) return done(out);
      var path = String(cursor.primaryKey);
      var bytes = cursor.value && bytesOf(cursor.value.contents);
      if (bytes && kept(path)) out[path] = bytes;
      cursor.continue();
    };
  }

  function loadStore() {
    return within(deadline, 'opening the browser\'s storage', openDb()).then(function (opened) {
      db = opened;
      return within(deadline, 'reading the browser\'s storage', new Promise(function (resolve, reject) {
        var tx = db.transaction([OBJECTS], 'readonly');
        tx.onabort = function () { reject(tx.error || new Error('aborted')); };
        readStored(tx.objectStore(OBJECTS), resolve);
      })).then(function (stored) {
        Object.keys(stored).sort().forEach(function (path) {
          putLocal(path, stored[path]);
          agreed[path] = stored[path];
        });
      }, function (e) {
        // What is stored stays: the first save lays this visit's flags over it.
        console.error('bramble-tots: cannot read the stored flags (' + describe(e) + '); starting empty');
      });
    }, function (e) {
      db = null;
      console.error('bramble-tots: this browser keeps no storage here (' + describe(e) +
        '); the flags last for this visit');
    });
  }

  function finishSave(error) {
    saving = false;
    if (error) {
      var why = describe(error);
      if (why !== lastFailure) Module['ccall']('bt_web_store_failed', null, ['string'], [why]);
      lastFailure = why;
    } else if (lastFailure) {
      lastFailure = '';
      Module['ccall']('bt_web_store_saved_again', null, [], []);
    }
    if (page) page.stored(!error);
    if (again) {
      again = false;
      Module['saveStore']();
      return;
    }
    settled.splice(0).forEach(function (f) { f(); });
  }

  Module['saveStore'] = function () {
    if (!db) return;
    if (saving) {
      again = true;
      return;
    }
    saving = true;
    var tx;
    var merge = null;  // { local, merged } once the stored files are read
    var done = false;
    function end(error) {
      if (done) return;
      done = true;
      clearTimeout(timer);
      finishSave(error);
    }
    var timer = setTimeout(function () {
      try {
        tx.abort();
      } catch (e) { /* already over */ }
      end(new Error('the save did not finish within ' + deadline / 1000 + ' s'));
    }, deadline);
    try {
      tx = db.transaction([OBJECTS], 'readwrite');
    } catch (e) {
      end(e);
      return;
    }
    var objects = tx.objectStore(OBJECTS);
    readStored(objects, function (stored) {
      var local = localFiles();
      var merged = {};
      var paths = new Set(Object.keys(local).concat(Object.keys(stored), Object.keys(agreed)));
      paths.forEach(function (path) {
        var mine = local[path] ? local[path].bytes : null;
        var theirs = stored[path] || null;
        var result = btStoreFile.merge(agreed[path] || null, mine, theirs);
        merged[path] = result;
        if (btStoreFile.same(result, theirs)) return;
        if (result) {
          objects.put({ timestamp: new Date(), mode: local[path] ? local[path].mode : 33188,
            contents: result }, path);
        } else {
          objects.delete(path);
        }
      });
      merge = { local: local, merged: merged };
    });
    tx.oncomplete = function () {
      if (done) return;
      // This tab's folder takes what the other tabs stored; what this tab wrote since the merge
      // stays on top.
      Object.keys(merge.merged).forEach(function (path) {
        var result = merge.merged[path];
        var then = merge.local[path] ? merge.local[path].bytes : null;
        var now = readLocal(path);
        var next = btStoreFile.merge(then, now, result);
        if (!btStoreFile.same(next, now)) putLocal(path, next);
        if (result) agreed[path] = result;
        else delete agreed[path];
      });
      end(null);
    };
    tx.onabort = function () { end(tx.error || new Error('the save was aborted')); };
  };

  // Resolves once the store is saved: nothing running and nothing asked for.
  Module['storeSaved'] = function () {
    return new Promise(function (resolve) {
      if (!saving && !again) resolve();
      else settled.push(resolve);
    });
  };

  // Whether a file of the folder may have changed since the game last looked (web_loop.cpp):
  // every call of the file system that writes, renames or removes a file in it says so, and the
  // game looks at the folder only then, instead of at every frame.
  function watchFolder() {
    function inFolder(path) {
      return typeof path === 'string' && path.lastIndexOf(FOLDER + '/', 0) === 0;
    }
    function touched() {
      Module['storeTouched'] = true;
    }
    var writes = 1 | 2 | 64 | 512;  // O_WRONLY, O_RDWR, O_CREAT, O_TRUNC
    var calls = {
      write: function (stream) { return stream && inFolder(stream.path); },
      rename: function (from, to) { return inFolder(from) || inFolder(to); },
      unlink: inFolder,
      rmdir: inFolder,
      truncate: inFolder,
      ftruncate: function (fd) {
        var stream = FS.getStream(fd);
        return stream && inFolder(stream.path);
      },
      open: function (path, flags) {
        var writing = typeof flags === 'string' ? /[wa+]/.test(flags) : (flags & writes) !== 0;
        return writing && inFolder(path);
      },
    };
    Object.keys(calls).forEach(function (name) {
      var real = FS[name];
      FS[name] = function () {
        if (calls[name].apply(null, arguments)) touched();
        return real.apply(FS, arguments);
      };
    });
    touched();
  }

  Module['preRun'] = (Module['preRun'] || []).concat([function () {
    FS.mkdir(FOLDER);
    watchFolder();
    addRunDependency('bt-store');
    loadStore().then(function () {
      removeRunDependency('bt-store');
    });
    addRunDependency('bt-files');
    fetchFiles().then(function () {
      removeRunDependency('bt-files');
    }, function () {});
  }]);
})();
