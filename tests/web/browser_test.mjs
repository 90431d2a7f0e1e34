// The browser tests: the web build in headless Chromium (Debian's /usr/bin/chromium) from a
// server on 127.0.0.1, played with real touch events. The game's trace comes through the console
// (?trace=1); every wait is on an event or a condition of the game (its clock, its trace, its
// scene), never a fixed pause.
//
//   node tests/web/browser_test.mjs [SITE]     (SITE defaults to build-web/site)

import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import zlib from 'node:zlib';
import { execFileSync, spawn } from 'node:child_process';
import { fileURLToPath } from 'node:url';
import puppeteer from 'puppeteer-core';
import { serve } from '../../tools/web/serve.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const site = path.resolve(process.argv[2] || path.join(here, '../../build-web/site'));
const chromium = process.env.BT_CHROMIUM || '/usr/bin/chromium';
const WAIT = 30000;  // ms: how long a condition may take before the test fails

// The viewport: a portrait tablet at half the design size, at twice the pixel density.
const VIEW = { width: 384, height: 512, deviceScaleFactor: 2, isMobile: true, hasTouch: true };

// [SECTION] The browser and the game's page

async function launch() {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'bt-chromium-'));
  const args = ['--headless', '--disable-gpu', '--no-first-run', '--disable-background-networking',
    '--disable-component-update', '--disable-sync', `--user-data-dir=${profile}`];
  args.push('--autoplay-policy=no-user-gesture-required');
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  // Its caches, settings and crash reports too go to the profile's folder, not the user's home.
  const env = { ...process.env, HOME: profile, XDG_CONFIG_HOME: path.join(profile, 'config'),
    XDG_CACHE_HOME: path.join(profile, 'cache') };
  const browser = await puppeteer.launch({
    executablePath: chromium, headless: true, args, defaultViewport: VIEW,
    userDataDir: profile, env,
  });
  browser.profile = profile;
  return browser;
}

async function close(browser) {
  await browser.close();
  fs.rmSync(browser.profile, { recursive: true, force: true });
}

// Opens the game at `url` in a new tab and follows its console: `trace` gathers the trace's
// events, `errors` the error lines.
async function openGame(browser, url, existing) {
  const page = existing || await browser.newPage();
  const fresh = !page.game;
  const game = page.game || { page, trace: [], errors: [], lines: [], waiters: [] };
  page.game = game;
  if (fresh) {
    page.on('console', (msg) => {
      const text = msg.text();
      game.lines.push(text);
      if (text.startsWith('{"t":')) {
        try {
          game.trace.push(JSON.parse(text));
        } catch {
          game.errors.push('unreadable trace line: ' + text);
        }
      } else if (msg.type() === 'error') {
        game.errors.push(text);
      }
      for (const w of [...game.waiters]) w();
    });
    page.on('pageerror', (e) => game.errors.push('page error: ' + e.message));
  }
  game.trace.length = 0;
  game.errors.length = 0;
  await page.goto(url);
  await page.waitForFunction(() => window.btStats && window.btStats.firstFrame > 0,
    { timeout: WAIT });
  return game;
}

// Waits until `test(game)` holds, checked on every console line.
function until(game, test, what) {
  return new Promise((resolve, reject) => {
    const check = () => {
      const found = test(game);
      if (found) {
        game.waiters.splice(game.waiters.indexOf(check), 1);
        clearTimeout(timer);
        resolve(found);
      }
    };
    const timer = setTimeout(() => {
      game.waiters.splice(game.waiters.indexOf(check), 1);
      reject(new Error(`timed out waiting for ${what}; last events: ` +
        JSON.stringify(game.trace.slice(-5))));
    }, WAIT);
    game.waiters.push(check);
    check();
  });
}

const scene = (name) => (g) => g.trace.find((e) => e.ev === 'scene' && e.name === name);
const soundAfter = (t, test) => (g) =>
  g.trace.find((e) => e.ev === 'sound' && e.t >= t && test(e.file));

// Waits until the game's own clock reaches `t` seconds.
async function clockAt(game, t) {
  await game.page.waitForFunction((s) => Module._bt_web_clock() >= s, { timeout: WAIT, polling: 'raf' }, t);
}

async function dump(game) {
  return JSON.parse(await game.page.evaluate(() => Module.ccall('bt_web_scene_dump', 'string', [], [])));
}

// [SECTION] Touch in design units (768 x 1024, origin bottom-left, y up)

function toPage(x, y) {
  return { x: (x * VIEW.width) / 768, y: ((1024 - y) * VIEW.height) / 1024 };
}

async function tap(game, x, y) {
  const p = toPage(x, y);
  await game.page.touchscreen.tap(p.x, p.y);
}

async function drag(game, from, to, steps = 8) {
  const ts = game.page.touchscreen;
  const a = toPage(from[0], from[1]);
  const b = toPage(to[0], to[1]);
  await ts.touchStart(a.x, a.y);
  for (let i = 1; i <= steps; ++i) {
    await ts.touchMove(a.x + ((b.x - a.x) * i) / steps, a.y + ((b.y - a.y) * i) / steps);
  }
  await ts.touchEnd();
}

// Every node of a scene dump, depth first.
function nodes(root) {
  const out = [];
  (function walk(n) {
    out.push(n);
    for (const c of n.children) walk(c);
  })(root);
  return out;
}

// From the main screen to the mode chooser: the play button once the board has come in.
async function toChooser(game) {
  await until(game, scene('main_Screen'), 'the main screen');
  await clockAt(game, 3.0);
  await tap(game, 380, 455);
  const chooser = await until(game, scene('Level_Screen'), 'the mode chooser');
  await clockAt(game, chooser.t + 1.8);  // its buttons pop up
  return chooser;
}

// [SECTION] Screenshots: a small PNG reader for puppeteer's (8-bit RGB or RGBA) shots

function readPng(buffer) {
  let pos = 8;
  let width = 0, height = 0, channels = 0;
  const data = [];
  while (pos < buffer.length) {
    const length = buffer.readUInt32BE(pos);
    const type = buffer.toString('ascii', pos + 4, pos + 8);
    const body = buffer.subarray(pos + 8, pos + 8 + length);
    if (type === 'IHDR') {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      if (body[8] !== 8 || body[12] !== 0) throw new Error('unexpected PNG format');
      channels = { 2: 3, 6: 4 }[body[9]];
      if (!channels) throw new Error('unexpected PNG colour type ' + body[9]);
    } else if (type === 'IDAT') {
      data.push(body);
    }
    pos += 12 + length;
  }
  const raw = zlib.inflateSync(Buffer.concat(data));
  const stride = width * channels;
  const pixels = Buffer.alloc(stride * height);
  for (let y = 0; y < height; ++y) {
    const filter = raw[y * (stride + 1)];
    const line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    for (let x = 0; x < stride; ++x) {
      const left = x >= channels ? pixels[y * stride + x - channels] : 0;
      const up = y > 0 ? pixels[(y - 1) * stride + x] : 0;
      const upLeft = y > 0 && x >= channels ? pixels[(y - 1) * stride + x - channels] : 0;
      let v = line[x];
      if (filter === 1) v += left;
      else if (filter === 2) v += up;
      else if (filter === 3) v += (left + up) >> 1;
      else if (filter === 4) {
        const p = left + up - upLeft;
        const pa = Math.abs(p - left), pb = Math.abs(p - up), pc = Math.abs(p - upLeft);
        v += pa <= pb && pa <= pc ? left : pb <= pc ? up : upLeft;
      }
      pixels[y * stride + x] = v & 255;
    }
  }
  return { width, height, at: (x, y) => [...pixels.subarray((y * width + x) * channels, (y * width + x) * channels + 3)] };
}

// [SECTION] The tests

const tests = [];
const test = (name, fn) => tests.push({ name, fn });

let server, base, browser;

test('touch_flow_main_to_cards_plays_a_recording', async () => {
  const game = await openGame(browser, `${base}/?seed=7&trace=1&ads=off`);
  const chooser = await toChooser(game);
  if (chooser.t < 3.0) throw new Error('the play button answered before the board came in');
  await tap(game, 387, 775);  // the cards
  const cards = await until(game, scene('card_level'), 'the animal cards');
  await until(game, soundAfter(cards.t, (f) => f === 'sound_1_1.mp3'), "the first card's recording");
  if (game.errors.length) throw new Error('errors: ' + game.errors.join(' | '));
});

test('spelling_tile_dragged_into_its_slot_is_a_right_drop', async () => {
  const game = await openGame(browser, `${base}/?seed=7&trace=1&ads=off`);
  await toChooser(game);
  await tap(game, 390, 435);  // spelling
  const spelling = await until(game, scene('Spalling_level'), 'the spelling screen');
  await clockAt(game, spelling.t + 3.0);  // the tiles have come in
  const all = nodes(await dump(game));
  const tile = all.find((n) => /^splling_\d+\.png$/.test(n.picture || '') && n.opacity === 255);
  if (!tile) throw new Error('no letter tile on the spelling screen');
  const upper = tile.y > 512;
  const slot = all.find((n) => n.picture === 'spalling_box.png' && n.tag === tile.tag &&
    n.opacity === 255 && (n.y > 270) === upper);
  if (!slot) throw new Error(`no free slot for the tile tagged ${tile.tag}`);
  const before = game.trace.length;
  await drag(game, [tile.x, tile.y], [slot.x, slot.y]);
  await until(game, (g) => g.trace.slice(before).find((e) => e.ev === 'sound' && e.file === 'rightShape.mp3'),
    'the right-drop sound');
  if (game.trace.slice(before).some((e) => e.file === 'wrongShape.mp3'))
    throw new Error('the drop was judged wrong');
});

test('balloon_game_balloon_popped', async () => {
  const game = await openGame(browser, `${base}/?seed=7&trace=1&ads=grant`);
  await toChooser(game);
  await tap(game, 398, 272);  // the balloon game, locked: the host grants at once
  await until(game, (g) => g.trace.find((e) => e.ev === 'host' && e.call === 'ApplovinInterstitial'),
    'the unlocking advertisement');
  const granted = await until(game, (g) => g.trace.find((e) => e.ev === 'store' && e.key === 'AllowApplovin' && e.value === false),
    'the unlock read from the store');
  await clockAt(game, granted.t + 0.1);
  await tap(game, 398, 272);
  const chooser = await until(game, scene('play_level'), 'the play item chooser');
  await clockAt(game, chooser.t + 1.5);
  await tap(game, 417, 449);  // play
  const field = await until(game, scene('play_area'), 'the balloon game');
  await clockAt(game, field.t + 6.0);  // balloons have risen into view
  const balloon = nodes(await dump(game)).find((n) => n.tag > 9000000 && n.visible &&
    n.y > 150 && n.y < 850 && n.x > 60 && n.x < 708);
  if (!balloon) throw new Error('no balloon in view');
  const before = game.trace.length;
  await tap(game, balloon.x, balloon.y);
  await until(game, (g) => g.trace.slice(before).find((e) => e.ev === 'sound' &&
    (e.file === 'wrongShape.mp3' || /^sound_2_\d+\.mp3$/.test(e.file))), 'the pop of the balloon');
  // The touched balloon bursts: its picture changes to the burst frames, then it goes.
  await game.page.waitForFunction((tag, picture) => {
    const find = (n) => (n.tag === tag ? n : n.children.map(find).find(Boolean));
    const now = find(JSON.parse(Module.ccall('bt_web_scene_dump', 'string', [], [])));
    return !now || now.picture !== picture || !now.visible;
  }, { timeout: WAIT, polling: 'raf' }, balloon.tag, balloon.picture);
});

test('console_trace_is_the_games_trace', async () => {
  const game = await openGame(browser, `${base}/?seed=7&trace=1&ads=off`);
  await until(game, scene('main_Screen'), 'the main screen');
  // As on the desktop: the language first (the browser's is English), then the library-load line.
  const [lang, first] = game.trace;
  if (!lang || lang.ev !== 'language' || lang.code !== 'en')
    throw new Error('the trace does not start with the language: ' + JSON.stringify(lang));
  if (!first || first.ev !== 'log' || first.tag !== 'main')
    throw new Error('the library-load line does not follow the language: ' + JSON.stringify(first));
  for (const e of game.trace)
    if (typeof e.t !== 'number' || typeof e.ev !== 'string') throw new Error('bad event ' + JSON.stringify(e));
  const host = game.trace.find((e) => e.ev === 'host');
  if (!host || host.call !== 'cacheInterstitial') throw new Error('the main screen asked the host nothing');
});

test('screenshot_pixels_of_the_main_screen_and_a_turn_to_landscape', async () => {
  const game = await openGame(browser, `${base}/?seed=7&ads=off`);
  const canvas = await game.page.evaluate(() => {
    const c = document.getElementById('canvas');
    return { w: c.width, h: c.height, cssW: innerWidth, cssH: innerHeight, dpr: devicePixelRatio };
  });
  if (canvas.w !== canvas.cssW * canvas.dpr || canvas.h !== canvas.cssH * canvas.dpr)
    throw new Error('the canvas is not at the screen\'s pixel density: ' + JSON.stringify(canvas));
  await clockAt(game, 3.0);
  const shot = readPng(Buffer.from(await game.page.screenshot({ type: 'png' })));
  if (shot.width !== 768 || shot.height !== 1024) throw new Error(`shot is ${shot.width}x${shot.height}`);
  // Chosen pixels of the settled main screen as the desktop build draws them (the tour's
  // 01_main.png): sky, grass, the play button and two animals.
  const ref = JSON.parse(fs.readFileSync(path.join(here, 'main_pixels.json'), 'utf8'));
  for (const { x, y, rgb } of ref) {
    const got = shot.at(x, y);
    if (got.some((v, i) => Math.abs(v - rgb[i]) > 24))
      throw new Error(`pixel (${x}, ${y}) is ${got}, the desktop draws ${rgb}`);
  }
  // Turned to landscape: the canvas follows, still at the screen's pixel density.
  await game.page.setViewport({ ...VIEW, width: 640, height: 360 });
  await game.page.waitForFunction(() => {
    const c = document.getElementById('canvas');
    return c.width === innerWidth * devicePixelRatio && c.height === innerHeight * devicePixelRatio;
  }, { timeout: WAIT, polling: 'raf' });
});

test('store_survives_a_reload', async () => {
  const game = await openGame(browser, `${base}/?seed=7&trace=1&ads=off&script=scripts/grant.script`);
  // The script writes "AllowApplovin" as the host would; wait until the page has saved it.
  await until(game, (g) => g.trace.find((e) => e.ev === 'store' && e.key === 'AllowApplovin' && e.value),
    'the host\'s write');
  await game.page.waitForFunction((n) => window.btStats.saves > n, { timeout: WAIT }, 0);
  const saved = await game.page.evaluate(() => window.btStats.saves);
  await game.page.waitForFunction((n) => window.btStats.saves >= n, { timeout: WAIT }, saved);
  await openGame(browser, `${base}/?seed=7&trace=1&ads=off`, game.page);
  await toChooser(game);
  await tap(game, 396, 607);  // the puzzle: locked, and no host grants it this time
  await until(game, (g) => g.trace.find((e) => e.ev === 'store' && e.key === 'AllowApplovin' && e.value === false),
    'the stored unlock read');
  const t = game.trace.at(-1).t;
  await clockAt(game, t + 0.1);
  await tap(game, 396, 607);
  await until(game, scene('Puzzle'), 'the puzzle, unlocked by the stored flag');
});

// The store's file as the browser keeps it (IDBFS: database "/store", one entry per path).
async function storedText(game) {
  return game.page.evaluate(() => new Promise((resolve, reject) => {
    const open = indexedDB.open('/store');
    open.onerror = () => reject(open.error);
    open.onsuccess = () => {
      const db = open.result;
      if (!db.objectStoreNames.contains('FILE_DATA')) return resolve(null);
      const get = db.transaction('FILE_DATA').objectStore('FILE_DATA').get('/store/store');
      get.onsuccess = () => {
        db.close();
        resolve(get.result ? new TextDecoder().decode(get.result.contents) : null);
      };
      get.onerror = () => reject(get.error);
    };
  }));
}

test('failed_store_save_is_an_error_and_keeps_the_old_value', async () => {
  const game = await openGame(browser, `${base}/?seed=7&trace=1&ads=off&script=scripts/grant.script`);
  // Start-up's flush is saved with the first frames; then the browser's storage starts failing.
  await game.page.waitForFunction(() => window.btStats.saves > 0, { timeout: WAIT });
  const before = await storedText(game);
  if (!before || !before.includes('rectads=false')) throw new Error('start-up was not saved: ' + before);
  await game.page.evaluate(() => {
    IDBObjectStore.prototype.put = function () {
      throw new DOMException('the disk is full', 'QuotaExceededError');
    };
  });
  await game.page.waitForFunction(() => window.btStats.failedSaves > 0, { timeout: WAIT });
  const lines = game.errors.filter((e) => e.includes("cannot save to the browser's storage"));
  if (lines.length !== 1) throw new Error('expected one error line, got: ' + game.errors.join(' | '));
  if (!game.trace.some((e) => e.ev === 'error' && e.text.includes('keeps its old value')))
    throw new Error('the failure is not in the trace');
  const after = await storedText(game);
  if (after !== before) throw new Error(`the stored copy changed: ${after}`);
});

test('second_visit_works_offline', async () => {
  const game = await openGame(browser, `${base}/?trace=1&ads=off`);
  // The service worker has taken over, with the game and its pack cached.
  await game.page.waitForFunction(async () => {
    const reg = await navigator.serviceWorker.ready;
    if (!reg.active || !navigator.serviceWorker.controller) return false;
    const cache = await caches.open('bramble-tots-' + window.btVersion);
    return Boolean(await cache.match('assets.pack')) && Boolean(await cache.match('bramble-tots.wasm'));
  }, { timeout: WAIT, polling: 200 });
  await new Promise((resolve) => server.close(resolve));
  server.closeAllConnections?.();
  try {
    await openGame(browser, `${base}/?trace=1&ads=off`, game.page);
    await until(game, scene('main_Screen'), 'the main screen, offline');
    const missing = game.errors.filter((e) => /cannot|could not|failed/i.test(e));
    if (missing.length) throw new Error('offline errors: ' + missing.join(' | '));
  } finally {
    server = await serve({ root: site, port: Number(new URL(base).port), mounts: { '/scripts/': path.join(here, 'scripts') } });
  }
});

test('missing_asset_is_one_error_line_and_the_game_goes_on', async () => {
  // A deployment that lost one picture: the site packed again without it.
  const lost = fs.mkdtempSync(path.join(os.tmpdir(), 'bt-site-'));
  fs.cpSync(site, lost, { recursive: true });
  fs.rmSync(path.join(lost, 'assets/animals.png'));
  execFileSync('/usr/bin/python3', [path.join(here, '../../tools/web/pack.py'), lost, path.join(here, '../../web/sw.js')]);
  const hidden = await serve({ root: lost });
  const page = await browser.newPage();
  try {
    const game = await openGame(browser, `http://127.0.0.1:${hidden.address().port}/?seed=7&trace=1&ads=off`, page);
    await toChooser(game);
    const lines = game.errors.filter((e) => e.includes('animals.png'));
    if (lines.length !== 1) throw new Error(`expected one error line about animals.png, got: ${game.errors.join(' | ')}`);
  } finally {
    await page.close();
    await new Promise((resolve) => hidden.close(resolve));
    fs.rmSync(lost, { recursive: true, force: true });
  }
});

test('hidden_tab_holds_the_game_and_its_sound', async () => {
  const game = await openGame(browser, `${base}/?seed=7&trace=1&ads=off`);
  await clockAt(game, 1.0);
  const state = () => game.page.evaluate(() => ({
    visibility: document.visibilityState, frames: window.btStats.frames, clock: Module._bt_web_clock(),
    sound: Module.SDL2 && Module.SDL2.audioContext && Module.SDL2.audioContext.state,
  }));
  // Another tab in front hides the game's.
  const other = await browser.newPage();
  await other.bringToFront();
  await game.page.waitForFunction(() => document.hidden && Module.SDL2.audioContext.state === 'suspended',
    { timeout: WAIT, polling: 50 });
  const hidden = await state();
  await other.goto(`${base}/manifest.webmanifest`);  // something else happens meanwhile
  const still = await state();
  if (still.frames !== hidden.frames || still.clock !== hidden.clock)
    throw new Error(`the game ran while hidden: ${JSON.stringify([hidden, still])}`);
  await game.page.bringToFront();
  await game.page.waitForFunction((n) => !document.hidden && Module.SDL2.audioContext.state === 'running' &&
    window.btStats.frames > n, { timeout: WAIT, polling: 'raf' }, hidden.frames);
  await other.close();
});

test('browser_without_webassembly_gets_a_message_not_a_blank_page', async () => {
  const page = await browser.newPage();
  await page.evaluateOnNewDocument(() => {
    delete window.WebAssembly;
  });
  await page.goto(`${base}/`);
  const text = await page.waitForFunction(() => {
    const cover = document.getElementById('cover');
    return cover.className === 'failed' && getComputedStyle(cover).display !== 'none' &&
      document.getElementById('message').textContent;
  }, { timeout: WAIT });
  const message = await text.jsonValue();
  if (!/WebAssembly/.test(message)) throw new Error('the message does not say what is missing: ' + message);
});

// [SECTION] The host's side: the grown-up gate, a game that never ends, the bars

test('gate_passed_by_reading_its_digits', async () => {
  const game = await openGame(browser, `${base}/?seed=7&trace=1&ads=off`);
  await until(game, scene('main_Screen'), 'the main screen');
  await clockAt(game, 2.0);
  await tap(game, 710, 555);  // more apps: the developer page, behind the gate
  const shown = await until(game, (g) => g.trace.find((e) => e.ev === 'gate' && e.state === 'shown'),
    'the gate');
  if (!/^\d{4}$/.test(shown.digits)) throw new Error('the gate names no digits: ' + JSON.stringify(shown));
  if (game.trace.some((e) => e.ev === 'link' || e.ev === 'corner'))
    throw new Error('what the gate keeps opened before it was passed');
  await passGate(game, shown);
  const passed = await until(game, (g) => g.trace.find((e) => e.ev === 'gate' && e.state === 'passed'),
    'the gate passed');
  // What waited behind it opens (the developer page, or the grown-ups' corner in front of it).
  await until(game, (g) => g.trace.find((e) => (e.ev === 'link' || (e.ev === 'corner' && e.state === 'shown')) &&
    e.t >= passed.t), 'what the gate kept');
  if (game.trace.some((e) => e.ev === 'scene' && e.name === 'Level_Screen'))
    throw new Error('a tap on the gate reached the game behind');
});

test('back_key_on_the_main_screen_starts_a_fresh_game', async () => {
  const game = await openGame(browser, `${base}/?seed=7&trace=1&ads=off`);
  const first = await toChooser(game);
  await game.page.keyboard.press('Escape');  // the mode chooser's back key: the main screen
  const back = await until(game, (g) => g.trace.find((e) => e.ev === 'scene' && e.name === 'main_Screen' && e.t > first.t),
    'the main screen again');
  await clockAt(game, back.t + 1.0);
  await game.page.keyboard.press('Escape');  // the end of the game, anywhere else
  const restart = await until(game, (g) => g.trace.find((e) => e.ev === 'restart'), 'a fresh game');
  await until(game, (g) => g.trace.find((e) => e.ev === 'scene' && e.name === 'main_Screen' && e.t >= restart.t),
    'a new main screen');
  if (game.trace.some((e) => e.ev === 'quit')) throw new Error('the game ended');
  const cover = await game.page.evaluate(() => document.getElementById('cover').className);
  if (cover !== 'gone') throw new Error('the page covered the game: ' + cover);
  // The fresh game plays: its play button leads to the mode chooser again.
  await clockAt(game, restart.t + 3.0);
  await tap(game, 380, 455);
  await until(game, (g) => g.trace.find((e) => e.ev === 'scene' && e.name === 'Level_Screen' && e.t > restart.t),
    'the mode chooser of the fresh game');
});

// On a phone's screen (320 x 568) the picture is letterboxed with bars above and below; the
// balloons rising in from below the picture must not show in the bottom bar.
test('nothing_drawn_in_the_bars_on_a_phone', async () => {
  const phone = { width: 320, height: 568, deviceScaleFactor: 1, isMobile: true, hasTouch: true };
  const page = await browser.newPage();
  await page.setViewport(phone);
  const game = await openGame(browser, `${base}/?seed=7&trace=1&ads=grant`, page);
  // 320 / 768 of the design size: the picture is 320 x 427 from y 70.
  const top = 70, bottom = 497, k = 320 / 768;
  const phoneTap = (x, y) => page.touchscreen.tap(x * k, top + (1024 - y) * k);
  await until(game, scene('main_Screen'), 'the main screen');
  await clockAt(game, 3.0);
  await phoneTap(380, 455);
  const chooser = await until(game, scene('Level_Screen'), 'the mode chooser');
  await clockAt(game, chooser.t + 1.8);
  await phoneTap(398, 272);  // the balloon game, locked: the host grants at once
  const granted = await until(game, (g) => g.trace.find((e) => e.ev === 'store' && e.key === 'AllowApplovin' && e.value === false),
    'the unlock read from the store');
  await clockAt(game, granted.t + 0.1);
  await phoneTap(398, 272);
  const items = await until(game, scene('play_level'), 'the play item chooser');
  await clockAt(game, items.t + 1.5);
  await phoneTap(417, 449);
  const field = await until(game, scene('play_area'), 'the balloon game');
  // A balloon on its way in from below: part of it is below the picture's bottom edge.
  let crossing = false;
  for (let i = 0; i < 40 && !crossing; ++i) {
    await clockAt(game, field.t + 1.0 + i * 0.25);
    const shot = readPng(Buffer.from(await page.screenshot({ type: 'png' })));
    crossing = nodes(await dump(game)).some((n) => n.tag > 9000000 && n.visible && n.box[1] < -20 &&
      n.box[1] + n.box[3] > 20);
    for (let y = 0; y < phone.height; ++y) {
      if (y >= top && y < bottom) continue;
      for (let x = 0; x < phone.width; x += 2) {
        const p = shot.at(x, y);
        if (p.some((v) => v > 8)) throw new Error(`the bar is drawn on at (${x}, ${y}): ${p}`);
      }
    }
  }
  if (!crossing) throw new Error('no balloon crossed the picture\'s bottom edge while watched');
});

// [SECTION] The grown-ups' corner

// A file of the store's folder as the browser keeps it (IDBFS: database "/store", one entry per
// path); null when it has none.
async function storedFile(game, file) {
  return game.page.evaluate((want) => new Promise((resolve, reject) => {
    const open = indexedDB.open('/store');
    open.onerror = () => reject(open.error);
    open.onsuccess = () => {
      const db = open.result;
      if (!db.objectStoreNames.contains('FILE_DATA')) return resolve(null);
      const get = db.transaction('FILE_DATA').objectStore('FILE_DATA').get(want);
      get.onsuccess = () => {
        db.close();
        resolve(get.result ? new TextDecoder().decode(get.result.contents) : null);
      };
      get.onerror = () => reject(get.error);
    };
  }), file);
}

// Reads the gate as a grown-up does: the digits it asks (from its trace event) on its keys (from
// the dump's overlays, each key a label naming its digit).
async function passGate(game, shown) {
  const overlays = (await dump(game)).overlays || [];
  const labels = overlays.flatMap(nodes).filter((n) => n.kind === 'label' && /^\d$/.test(n.text || ''));
  for (const d of shown.digits) {
    const key = labels.find((n) => n.text === d);
    if (!key) throw new Error(`no key for ${d} on the gate`);
    await tap(game, key.box[0] + key.box[2] / 2, key.box[1] + key.box[3] / 2);
  }
}

test('grown_ups_corner_opens_behind_the_gate_and_keeps_its_settings', async () => {
  const game = await openGame(browser, `${base}/?seed=7&trace=1&ads=off`);
  await until(game, scene('main_Screen'), 'the main screen');
  await clockAt(game, 2.0);
  await tap(game, 710, 555);  // more apps
  const shown = await until(game, (g) => g.trace.find((e) => e.ev === 'gate' && e.for === 'corner' &&
    e.state === 'shown'), 'the gate before the corner');
  await passGate(game, shown);
  await until(game, (g) => g.trace.find((e) => e.ev === 'corner' && e.state === 'shown'), 'the corner');
  const corner = nodes((await dump(game)).overlays.find((o) => nodes(o).some((n) => n.picture === 'levle_board.png')));
  for (const want of ['English', 'Play time a day', 'What your child has met'])
    if (!corner.some((n) => n.text === want)) throw new Error(`the corner shows no "${want}"`);
  if (corner.some((n) => n.text === 'Full screen')) throw new Error('the browser has no window to fill');

  await tap(game, 492, 640);  // 30 minutes a day
  await until(game, (g) => g.trace.find((e) => e.ev === 'corner' && e.changed === 'daily_limit' && e.value === 30),
    'the daily limit');
  await tap(game, 222, 774);  // mute
  await until(game, (g) => g.trace.find((e) => e.ev === 'corner' && e.changed === 'muted' && e.value === true),
    'the mute');
  // Kept beside the store, in the browser's storage, once the page has saved the folder.
  const keeps = (text) => Boolean(text) && text.includes('daily_limit=30') && text.includes('muted=true');
  await game.page.waitForFunction(() => new Promise((resolve) => {
    const open = indexedDB.open('/store');
    open.onerror = () => resolve(false);
    open.onsuccess = () => {
      const db = open.result;
      if (!db.objectStoreNames.contains('FILE_DATA')) return resolve(false);
      const get = db.transaction('FILE_DATA').objectStore('FILE_DATA').get('/store/desktop.conf');
      get.onsuccess = () => {
        db.close();
        const text = get.result ? new TextDecoder().decode(get.result.contents) : '';
        resolve(text.includes('daily_limit=30') && text.includes('muted=true'));
      };
      get.onerror = () => resolve(false);
    };
  }), { timeout: WAIT, polling: 100 }).catch(() => {});
  const kept = await storedFile(game, '/store/desktop.conf');
  if (!keeps(kept)) throw new Error('the settings are not in the browser\'s storage: ' + kept);
  if (game.trace.some((e) => e.ev === 'link')) throw new Error('a web page opened');
  if (game.errors.length) throw new Error('errors: ' + game.errors.join(' | '));
});

// [SECTION] Running
// Each test runs in a process of its own (this file again, told which test by BT_BROWSER_TEST),
// with its own server and browser, several at once (BT_BROWSER_JOBS, default 4); each test's
// output is printed whole when it ends.

async function runOne(name) {
  const t = tests.find((x) => x.name === name);
  if (!t) {
    console.log(`FAIL ${name}: no such test`);
    return false;
  }
  server = await serve({ root: site, mounts: { '/scripts/': path.join(here, 'scripts') } });
  base = `http://127.0.0.1:${server.address().port}`;
  browser = await launch();
  let ok = true;
  try {
    await t.fn();
    console.log(`ok   ${t.name}`);
  } catch (e) {
    ok = false;
    console.log(`FAIL ${t.name}: ${e.message}`);
  } finally {
    await close(browser);
    server.close();
  }
  return ok;
}

function runInChild(name) {
  return new Promise((resolve) => {
    const child = spawn(process.execPath, [fileURLToPath(import.meta.url), site],
      { env: { ...process.env, BT_BROWSER_TEST: name }, stdio: ['ignore', 'pipe', 'pipe'] });
    let output = '';
    child.stdout.on('data', (d) => { output += d; });
    child.stderr.on('data', (d) => { output += d; });
    child.on('close', (code) => {
      process.stdout.write(output);
      if (code !== 0 && !output.includes(`FAIL ${name}`)) console.log(`FAIL ${name}: exit ${code}`);
      resolve(code === 0);
    });
  });
}

async function main() {
  if (!fs.existsSync(path.join(site, 'index.html'))) {
    console.error(`browser tests: no site in ${site}`);
    process.exit(2);
  }
  if (process.env.BT_BROWSER_TEST) process.exit(await runOne(process.env.BT_BROWSER_TEST) ? 0 : 1);
  const jobs = Math.max(1, Number(process.env.BT_BROWSER_JOBS) || 4);
  const queue = tests.map((t) => t.name);
  let passed = 0, failed = 0;
  const worker = async () => {
    for (let name = queue.shift(); name; name = queue.shift()) {
      if (await runInChild(name)) passed++;
      else failed++;
    }
  };
  await Promise.all(Array.from({ length: Math.min(jobs, tests.length) }, worker));
  console.log(`${passed} passed, ${failed} failed`);
  process.exit(failed ? 1 : 0);
}

main().catch((e) => {
  console.error(e);
  process.exit(1);
});
