// The page around the game: checks what the browser can do, shows a progress bar while the game
// and its files load, unlocks sound with the first touch, pauses sound while the tab is hidden,
// installs the service worker, and shows a clear message instead of a blank page when something
// is missing or fails.
(function () {
  'use strict';
  var cover = document.getElementById('cover');
  var message = document.getElementById('message');
  var fill = document.getElementById('fill');
  var canvas = document.getElementById('canvas');
  var failed = false;

  // Figures the browser tests and the performance notes read.
  var stats = window.btStats = { firstFrame: 0, frames: 0, longestFrame: 0, frameTimes: [], frameClocks: [], saves: 0, failedSaves: 0 };

  function fail(text) {
    if (failed) return;
    failed = true;
    console.error('bramble-tots: ' + text);
    message.textContent = text;
    cover.className = 'failed';
  }

  function progress(fraction) {
    fill.style.width = Math.round(Math.min(1, fraction) * 100) + '%';
  }

  if (typeof WebAssembly !== 'object' || typeof WebAssembly.instantiate !== 'function') {
    fail('This browser cannot run Bramble Tots: it has no WebAssembly. Please update it or try another browser.');
    return;
  }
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

  // The offline copy is made once the game runs, so that its downloads do not slow the first
  // start.
  function registerWorker() {
    if (!('serviceWorker' in navigator) || location.protocol === 'file:') return;
    navigator.serviceWorker.register('sw.js').catch(function (e) {
      console.warn('bramble-tots: no offline copy (' + e + ')');
    });
  }

  // [SECTION] The module
  var lastStart = 0;
  var Module = window.Module = {
    canvas: canvas,
    page: {
      progress: progress,
      fail: fail,
      stored: function (ok) { if (ok) stats.saves++; else stats.failedSaves++; },
    },
    print: function (text) { console.log(text); },
    printErr: function (text) { console.error(text); },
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
    onAbort: function (what) { fail('Bramble Tots stopped unexpectedly (' + what + '). Please reload the page.'); },
    onExit: function (status) {
      if (status !== 0) fail('Bramble Tots could not start (code ' + status + '); the console says why.');
    },
    // A page never ends: the game starts afresh when it does (the game itself does so on the
    // main screen's back key; this is the fallback for any other end).
    onGameEnded: function () {
      location.reload();
    },
  };
  window.addEventListener('error', function (e) {
    if (e.target && e.target.tagName === 'SCRIPT')
      fail('A file of the game could not be loaded (' + e.target.src + '). Please check the connection and reload.');
  }, true);

  fetch('files.json').then(function (r) {
    if (!r.ok) throw new Error('HTTP ' + r.status);
    return r.json();
  }).then(function (list) {
    Module.list = list;
    window.btVersion = list.version;
    var script = document.createElement('script');
    script.src = 'bramble-tots.js';
    document.body.appendChild(script);
  }).catch(function (e) {
    fail('The game\'s file list could not be loaded (' + e.message + '). Please check the connection and reload.');
  });
})();
