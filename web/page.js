// The page around the game: chooses the game's language, checks what the browser can do (and so
// which of the game's two modules it runs: the one built with WebAssembly SIMD, else the plain
// one), shows
// a progress bar while the game and its files load, unlocks sound with the first touch, pauses
// sound while the tab is hidden, installs the service worker and starts a new version it
// brings, switches the language when the game asks (btSwitchLanguage), and shows a clear
// message in the page's language instead of a blank page when something is missing or fails.
(function () {
  'use strict';
  var cover = document.getElementById('cover');
  var message = document.getElementById('message');
  var fill = document.getElementById('fill');
  var canvas = document.getElementById('canvas');
  var failed = false;
  // The site's languages and the page's messages in each (tools/web/pack.py puts them in the
  // page).
  var site = window.btSite || { langs: ['en'], texts: {} };
  var query = new URLSearchParams(location.search);

  // Figures the browser tests and the performance notes read.
  var stats = window.btStats = { firstFrame: 0, frames: 0, longestFrame: 0, frameTimes: [], frameClocks: [], saves: 0, failedSaves: 0 };

  // [SECTION] The language: the address's ?lang=, else the one chosen before ("bt-lang" in
  // the browser's local storage), else the first of the browser's languages the site has a
  // pack for, else English.
  var REMEMBERED = 'bt-lang';

  // "pt-BR" -> "pt", "DE" -> "de"; empty for anything that is not a language tag.
  function codeOf(tag) {
    var m = /^([A-Za-z]{2,3})(?:[-_.@]|$)/.exec(String(tag || ''));
    return m ? m[1].toLowerCase() : '';
  }
  function known(code) {
    return code !== '' && site.langs.indexOf(code) >= 0;
  }
  function remembered() {
    try {
      return localStorage.getItem(REMEMBERED);
    } catch (e) {
      return null;  // no local storage here
    }
  }
  function chooseLanguage() {
    var asked = query.get('lang');
    if (asked !== null) {
      if (known(codeOf(asked))) return codeOf(asked);
      console.warn('bramble-tots: no language pack ' + JSON.stringify(asked.slice(0, 16)) +
        ' here (packs: ' + site.langs.join(' ') + ')');
    }
    if (known(codeOf(remembered()))) return codeOf(remembered());
    var wanted = navigator.languages && navigator.languages.length ? navigator.languages : [navigator.language];
    for (var i = 0; i < wanted.length; ++i)
      if (known(codeOf(wanted[i]))) return codeOf(wanted[i]);
    return 'en';
  }
  var language = chooseLanguage();
  document.documentElement.lang = language;

  // The page's message `key` in the page's language (else English, else the key), with each
  // {name} of `values` filled in.
  function text(key, values) {
    var own = site.texts[language] || {};
    var base = site.texts.en || {};
    var t = own[key] || base[key] || key;
    return t.replace(/\{(\w+)\}/g, function (all, name) {
      return values && Object.prototype.hasOwnProperty.call(values, name) ? String(values[name]) : all;
    });
  }

  function fail(key, values) {
    if (failed) return;
    failed = true;
    var said = text(key, values);
    console.error('bramble-tots: ' + said);
    message.textContent = said;
    cover.className = 'failed';
  }

  function progress(fraction) {
    fill.style.width = Math.round(Math.min(1, fraction) * 100) + '%';
  }

  message.textContent = text('page.loading');
  if (typeof WebAssembly !== 'object' || typeof WebAssembly.instantiate !== 'function') {
    fail('page.no_wasm');
    return;
  }
  // [SECTION] The module: the one built with WebAssembly SIMD (faster blends) where the browser
  // can run it, else the plain one (Safari before 16.4, iPads held at iOS 15). ?simd=0 runs the
  // plain one anyway (for tests and comparisons).
  // The smallest module with a SIMD instruction (a function giving i8x16.splat of 0); the
  // service worker asks the same.
  var SIMD_PROBE = [0, 97, 115, 109, 1, 0, 0, 0, 1, 5, 1, 96, 0, 1, 123, 3, 2, 1, 0, 10, 8, 1, 6,
    0, 65, 0, 253, 15, 11];
  function simdRuns() {
    try {
      return typeof WebAssembly.validate === 'function' &&
        WebAssembly.validate(new Uint8Array(SIMD_PROBE));
    } catch (e) {
      return false;
    }
  }
  var moduleKind = window.btModule = query.get('simd') !== '0' && simdRuns() ? 'simd' : 'plain';

  var probe = document.createElement('canvas');
  if (!(probe.getContext('webgl') || probe.getContext('experimental-webgl')))
    console.warn('bramble-tots: no WebGL here; drawing without the graphics card');

  // [SECTION] Sound: browsers hold audio until a touch, a click or a key. The game's sounds wait
  // in the mixer meanwhile, so none of them is lost; they start with the first touch.
  function audioContext() {
    return Module.SDL2 && Module.SDL2.audioContext;
  }
  function unlock() {
    var ctx = audioContext();
    if (ctx && ctx.state === 'suspended' && !document.hidden) ctx.resume();
  }
  ['touchend', 'pointerup', 'mousedown', 'keydown'].forEach(function (type) {
    document.addEventListener(type, unlock, true);
  });
  // The page's own gestures never scroll, zoom or open menus.
  ['touchstart', 'touchmove', 'gesturestart', 'dblclick'].forEach(function (type) {
    document.addEventListener(type, function (e) { if (e.cancelable) e.preventDefault(); },
      { passive: false });
  });
  // A hidden tab stops the frame loop (the game goes to the background, SDL tells it); the sound
  // is held with it and comes back with the tab.
  document.addEventListener('visibilitychange', function () {
    var ctx = audioContext();
    if (!ctx) return;
    if (document.hidden) ctx.suspend(); else ctx.resume();
  });

  // What the store's flushes wait to write (they are written just after the frame that asked)
  // is written and saved at once when the tab is hidden or the page goes away: a page closed
  // right after a flag changed still keeps it.
  function storeNow() {
    if (Module && Module._bt_web_store_now) Module._bt_web_store_now();
  }
  document.addEventListener('visibilitychange', function () {
    if (document.hidden) storeNow();
  });
  window.addEventListener('pagehide', storeNow);

  // [SECTION] Rest: the game's loop steps less often while nobody touches the tab
  // (engine/backend/sdl/web_loop.cpp). Each input and each change of the tab's visibility is
  // noted, and wakes a resting loop at once: the game sees the input at the next display frame.
  function noteInput() {
    if (!Module) return;  // the page failed before the game
    Module.btInputAt = performance.now();
    if (Module._bt_web_wake) Module._bt_web_wake();
  }
  ['touchstart', 'touchmove', 'pointerdown', 'pointermove', 'mousedown', 'wheel', 'keydown',
    'keyup'].forEach(function (type) {
    document.addEventListener(type, noteInput, { capture: true, passive: true });
  });
  // A hidden tab's frames stop (only the display's frames do: the resting loop's timer would
  // go on), and a tab shown again starts a new quiet spell.
  document.addEventListener('visibilitychange', noteInput);

  // [SECTION] The offline copy and new versions
  var workers = 'serviceWorker' in navigator && location.protocol !== 'file:' ? navigator.serviceWorker : null;
  var controlledAtStart = Boolean(workers && workers.controller);

  // The worker is installed once the game runs, so that its downloads do not slow the first
  // start. It caches the game as it installs; the pack of this page's language, fetched before
  // the worker was there, is fetched again through it once it controls the page, and kept.
  function registerWorker() {
    if (!workers) return;
    workers.register('sw.js?module=' + moduleKind).catch(function (e) {
      console.warn('bramble-tots: no offline copy (' + e + ')');
    });
    var pack = languagePack(language);
    if (!pack || controlledAtStart) return;
    var keep = function () { fetch(pack.pack).catch(function () {}); };
    if (workers.controller) keep();
    else workers.addEventListener('controllerchange', keep, { once: true });
  }

  // Before the game starts: when the server has a new version, its worker installs and takes
  // over, and the page starts again on it. Without a network (or a new version) the game
  // starts at once; the look is bounded, and so is the wait for the download.
  function startNewVersion() {
    if (!controlledAtStart) return Promise.resolve(false);
    return workers.getRegistration().then(function (reg) {
      if (!reg) return false;
      return within(3000, reg.update()).then(function () {
        var incoming = reg.installing || reg.waiting;
        if (!incoming) return false;
        message.textContent = text('page.update');
        return within(120000, new Promise(function (resolve) {
          workers.addEventListener('controllerchange', function () { resolve(true); }, { once: true });
          incoming.addEventListener('statechange', function () {
            if (incoming.state === 'redundant') resolve(false);
          });
        }));
      });
    }).then(function (taken) {
      if (taken) location.reload();
      return taken;
    }, function () {
      return false;  // offline, or the download failed: this version plays
    });
  }

  function within(ms, work) {
    return new Promise(function (resolve, reject) {
      var timer = setTimeout(function () { reject(new Error('timed out')); }, ms);
      work.then(function (v) { clearTimeout(timer); resolve(v); },
        function (e) { clearTimeout(timer); reject(e); });
    });
  }

  // [SECTION] Switching the language: the game's grown-ups' corner calls btSwitchLanguage(code).
  // The pack is fetched (from the offline copy when it is there), the choice is remembered, the
  // store is saved, and the game starts again in that language. Resolves false, and nothing
  // changes, when there is no such pack or it cannot be fetched.
  function languagePack(code) {
    var list = Module.list;
    return (list && list.langs && list.langs[code]) || null;
  }

  window.btSwitchLanguage = function (code) {
    var wanted = codeOf(code);
    if (!known(wanted)) {
      console.error('bramble-tots: no language pack ' + JSON.stringify(String(code).slice(0, 16)));
      return Promise.resolve(false);
    }
    var pack = languagePack(wanted);
    return (pack ? Module.fetchPack(pack) : Promise.resolve()).then(function () {
      var address = new URL(location.href);
      address.searchParams.delete('lang');
      try {
        localStorage.setItem(REMEMBERED, wanted);
      } catch (e) {
        address.searchParams.set('lang', wanted);  // no local storage: the address keeps it
      }
      if (Module.storeSaved) {
        Module.ccall('bt_web_flush_store', null, [], []);
        return Module.storeSaved().then(function () { return address; });
      }
      return address;
    }).then(function (address) {
      location.replace(address.href);
      return true;
    }, function (e) {
      console.error('bramble-tots: cannot switch to ' + wanted + ' (' + e.message + ')');
      return false;
    });
  };

  // [SECTION] The module
  var lastStart = 0;
  var Module = window.Module = {
    canvas: canvas,
    page: {
      language: language,
      saveDeadline: window.btSaveDeadline,  // ms a save may take (a test gives its own)
      // ms from a frame that flushed the store to the store's write (a test gives its own)
      storeWriteAfterMs: window.btStoreWriteAfter,
      // ms without input before the loop rests, and from step to step while it rests, then the
      // same for the long rest of a tab left alone (a test or a measurement gives its own;
      // restAfter 0: never)
      restAfter: window.btRestAfter,
      restStepMs: window.btRestStepMs,
      longRestAfter: window.btLongRestAfter,
      longRestStepMs: window.btLongRestStepMs,
      progress: progress,
      fail: fail,
      stored: function (ok) { if (ok) stats.saves++; else stats.failedSaves++; },
    },
    print: function (line) { console.log(line); },
    printErr: function (line) { console.error(line); },
    preMainLoop: function () { lastStart = performance.now(); },
    postMainLoop: function () {
      var now = performance.now();
      var spent = now - lastStart;
      if (!stats.firstFrame) {
        stats.firstFrame = now;
        performance.mark('bt-first-frame');
        cover.className = 'gone';
        canvas.focus();
        registerWorker();
      }
      stats.frames++;
      if (spent > stats.longestFrame) stats.longestFrame = spent;
      if (stats.frameTimes.length < 100000) {
        stats.frameTimes.push(spent);
        stats.frameClocks.push(Module._bt_web_clock ? Module._bt_web_clock() : 0);
      }
    },
    onAbort: function (what) { fail('page.stopped', { why: what }); },
    onExit: function (status) {
      if (status !== 0) fail('page.no_start', { code: status });
    },
    // A page never ends: the game starts afresh when it does (the game itself does so on the
    // main screen's back key; this is the fallback for any other end).
    onGameEnded: function () {
      // The last flush's save ends first (a reload would cut it short). A scripted run (a test)
      // ends where it is: started again, it would play its script again.
      if (query.has('script')) return;
      (Module.storeSaved ? Module.storeSaved() : Promise.resolve()).then(function () {
        location.reload();
      });
    },
  };
  window.addEventListener('error', function (e) {
    if (e.target && e.target.tagName === 'SCRIPT') fail('page.missing_file', { file: e.target.src });
  }, true);

  startNewVersion().then(function (restarting) {
    if (restarting) return null;
    return fetch('files.json').then(function (r) {
      if (!r.ok) throw new Error('HTTP ' + r.status);
      return r.json();
    }).then(function (list) {
      Module.list = list;
      window.btVersion = list.version;
      var script = document.createElement('script');
      script.src = ((list.modules && list.modules[moduleKind]) || 'bramble-tots') + '.js';
      document.body.appendChild(script);
    });
  }).catch(function (e) {
    fail('page.no_list', { why: e.message });
  });
})();
