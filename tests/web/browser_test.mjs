// The browser tests: the web build in headless Chromium (Debian's /usr/bin/chromium) from a
// server on 127.0.0.1, played with real touch events. The game's trace comes through the console
// (?trace=1); every wait is on an event or a condition of the game (its clock, its trace, its
// scene), never a fixed pause.
//
//   node tests/web/browser_test.mjs [SITE [NAME...]]   (SITE defaults to build-web/site; NAMEs
//                                                      run only the tests whose names hold one)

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
const only = process.argv.slice(3);
const chromium = process.env.BT_CHROMIUM || '/usr/bin/chromium';
const WAIT = 30000;  // ms: how long a condition may take before the test fails

// The viewport: a portrait tablet at half the design size, at twice the pixel density.
const VIEW = { width: 384, height: 512, deviceScaleFactor: 2, isMobile: true, hasTouch: true };

// [SECTION] The browser and the game's page

// A browser of its own (profile, storage, caches), in English unless `language` gives its flags.
async function launch(language = ['--lang=en-US', '--accept-lang=en-US,en']) {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'bt-chromium-'));
  const args = ['--headless', '--disable-gpu', '--no-first-run', '--disable-background-networking',
    '--disable-component-update', '--disable-sync', `--user-data-dir=${profile}`, ...language];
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
    // The game steps at every display frame throughout, as a player would see it: a tab that
    // rests after a quiet spell is a test of its own, which gives its own spell first.
    await page.evaluateOnNewDocument(() => {
      if (window.btRestAfter === undefined) window.btRestAfter = 0;
    });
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

// Drawing only what changed gives the pixels of a whole redraw: the canvas after many frames of
// the main screen's animation, after a resize event that leaves the canvas its size (a phone's
// address bar going: the canvas is cleared all the same), after its 2D context came back blank,
// and in the mode chooser's opening, each compared with the same frame drawn again from nothing.
test('canvas_drawn_piece_by_piece_is_a_whole_redraw', async () => {
  const page = await browser.newPage();
  await page.evaluateOnNewDocument(() => {
    const put = CanvasRenderingContext2D.prototype.putImageData;
    window.btPieces = 0;
    CanvasRenderingContext2D.prototype.putImageData = function (image, x, y, ...dirty) {
      if (dirty.length === 4 && dirty[2] * dirty[3] < image.width * image.height / 4) window.btPieces++;
      return put.call(this, image, x, y, ...dirty);
    };
  });
  const game = await openGame(browser, `${base}/?seed=7&trace=1&ads=off`, page);
  // In one task of the page: no frame of the game runs between the two looks.
  const compare = async (when) => {
    const d = await page.evaluate(() => {
      const c = document.getElementById('canvas');
      const context = c.getContext('2d');
      const pieces = context.getImageData(0, 0, c.width, c.height).data;
      Module._bt_web_redraw_whole();
      const whole = context.getImageData(0, 0, c.width, c.height).data;
      let n = 0, first = -1;
      for (let i = 0; i < whole.length; i += 4) {
        if (pieces[i] === whole[i] && pieces[i + 1] === whole[i + 1] && pieces[i + 2] === whole[i + 2]) continue;
        if (first < 0) first = i / 4;
        n++;
      }
      return { n, x: first % c.width, y: Math.floor(first / c.width), lit: whole.some((v, i) => i % 4 !== 3 && v > 0) };
    });
    if (!d.lit) throw new Error(`${when}: the whole redraw is black`);
    if (d.n) throw new Error(`${when}: ${d.n} pixels differ from a whole redraw, the first at (${d.x}, ${d.y})`);
  };
  await until(game, scene('main_Screen'), 'the main screen');
  await clockAt(game, 3.0);
  await compare('the main screen after 3 s');
  await page.evaluate(() => window.dispatchEvent(new Event('resize')));
  await clockAt(game, 3.5);
  await compare('the main screen after a resize event');
  // A 2D context the browser takes away comes back blank.
  await page.evaluate(() => {
    const c = document.getElementById('canvas');
    c.getContext('2d').clearRect(0, 0, c.width, c.height);
    c.dispatchEvent(new Event('contextrestored'));
  });
  await clockAt(game, 4.0);
  await compare('the main screen after its context came back');
  await tap(game, 380, 455);
  const chooser = await until(game, scene('Level_Screen'), 'the mode chooser');
  await clockAt(game, chooser.t + 0.3);
  await compare('the chooser coming in');
  await clockAt(game, chooser.t + 1.8);
  await compare('the chooser\'s buttons up');
  const pieces = await page.evaluate(() => window.btPieces);
  if (pieces < 30) throw new Error(`only ${pieces} frames drew a piece of the canvas: the test tested no piece`);
});

// [SECTION] The two modules

// The module the page runs, by its file names, and what its blends are (Module._bt_web_blends:
// bit 256 the SIMD build, the low bits the engine's own blends its check against SDL took).
const TAKES = { pixelAlpha: 1, modulated: 2, fills: 4, turned: 8, simd: 256 };
async function moduleOf(game) {
  return game.page.evaluate(() => ({ kind: window.btModule, stem: Module.list.modules[window.btModule],
    blends: Module._bt_web_blends() }));
}

// The module built with WebAssembly SIMD is the one a browser that runs it gets; its own blends
// pass the check against the browser's SDL, so SDL's scalar blit draws none of the popup's
// shades. ?simd=0 and a browser that cannot run SIMD get the plain one. Each page downloads and
// keeps offline only the module it runs; a page that changes module changes the offline copy.
test('simd_module_where_the_browser_runs_it_each_page_keeping_only_its_own', async () => {
  const cases = [
    ['a browser with SIMD', '', null, 'simd', TAKES.simd | TAKES.pixelAlpha | TAKES.modulated | TAKES.fills | TAKES.turned],
    ['?simd=0', '&simd=0', null, 'plain', TAKES.modulated | TAKES.fills],
    ['a browser without SIMD', '', () => {
      const validate = WebAssembly.validate;
      // This browser's WebAssembly knows no SIMD instruction (0xfd).
      WebAssembly.validate = (bytes) => !new Uint8Array(bytes).includes(0xfd) && validate(bytes);
    }, 'plain', TAKES.modulated | TAKES.fills],
  ];
  for (const [name, query, before, kind, blends] of cases) {
    const page = await browser.newPage();
    const fetched = [];
    page.on('request', (r) => { if (/\.(wasm|js)$/.test(new URL(r.url()).pathname)) fetched.push(new URL(r.url()).pathname.slice(1)); });
    if (before) await page.evaluateOnNewDocument(before);
    const game = await openGame(browser, `${base}/?seed=7&ads=off${query}`, page);
    const got = await moduleOf(game);
    if (got.kind !== kind) throw new Error(`${name}: the page runs the ${got.kind} module, not the ${kind} one`);
    if (got.blends !== blends) throw new Error(`${name}: blends taken ${got.blends}, expected ${blends}`);
    const other = got.stem === 'bramble-tots' ? 'bramble-tots-simd' : 'bramble-tots';
    if (!fetched.includes(got.stem + '.wasm') || fetched.some((f) => f.startsWith(other + '.')))
      throw new Error(`${name}: the page fetched ${fetched.join(', ')}`);
    // The offline copy: this module, and not the other one.
    await page.waitForFunction(async (own, not) => {
      const reg = await navigator.serviceWorker.ready;
      if (!reg.active || !navigator.serviceWorker.controller) return false;
      if (!new URL(reg.active.scriptURL).search.includes('module=' + window.btModule)) return false;
      const cache = await caches.open('bramble-tots-' + window.btVersion);
      return Boolean(await cache.match(own + '.wasm')) && Boolean(await cache.match(own + '.js')) &&
        !(await cache.match(not + '.wasm')) && !(await cache.match(not + '.js'));
    }, { timeout: WAIT, polling: 200 }, got.stem, other);
    await page.close();
  }
});

// The page's frames on a clock of its own: each display frame is 1/64 s later than the last
// however long it took (a step a binary fraction holds exactly, so every page's clock reads the
// same number after as many frames), and the clock stands still within it, so two pages play a
// script through the same steps. Once the game's clock reaches window.btStopAt (s) the frames are held, the
// canvas showing that moment, until btGoOn().
function steadyFrames() {
  let now = 0, shown = -1;
  const held = [];
  performance.now = () => now;
  const frame = window.requestAnimationFrame.bind(window);
  const run = (callback, time) => {
    if (time !== shown) {
      shown = time;
      now += 1000 / 64;
    }
    callback(now);
  };
  window.btHeld = () => held.length > 0;
  window.btGoOn = () => { held.splice(0).forEach((c) => frame((time) => run(c, time))); };
  window.requestAnimationFrame = (callback) => frame((time) => {
    const playing = window.btStats && btStats.firstFrame > 0;
    if (window.btStopAt !== undefined && playing && Module._bt_web_clock() >= window.btStopAt) held.push(callback);
    else run(callback, time);
  });
}

// The canvas' pixels at the moments `stops` (s of the page's clock) of the game at `url`, as
// base64, and which module played.
async function canvasAt(url, stops) {
  const page = await browser.newPage();
  await page.evaluateOnNewDocument(steadyFrames);
  await page.evaluateOnNewDocument((first) => { window.btStopAt = first; }, stops[0]);
  const game = await openGame(browser, url, page);
  const shots = [];
  for (const stop of stops) {
    await page.evaluate((t) => { window.btStopAt = t; window.btGoOn(); }, stop);
    await page.waitForFunction(() => window.btHeld(), { timeout: WAIT, polling: 50 });
    shots.push(await page.evaluate(() => {
      const c = document.getElementById('canvas');
      const data = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
      let text = '';
      for (let i = 0; i < data.length; i += 0x8000) text += String.fromCharCode(...data.subarray(i, i + 0x8000));
      return { clock: Module._bt_web_clock(), w: c.width, pixels: btoa(text) };
    }));
  }
  const kind = await page.evaluate(() => window.btModule);
  const errors = [...game.errors];
  await page.close();
  return { kind, shots, errors };
}

// Both modules draw the very same pixels: the cards screen with the exit popup opening over it
// (its two whole-screen shades, at 1x and growing from 1.5x, the popup scaling in) and open,
// the canvas of each compared byte for byte.
test('both_modules_draw_the_exit_popups_shades_alike', async () => {
  const copy = await siteCopy();
  try {
    fs.writeFileSync(path.join(copy.made, 'popup.script'),
      'at 3.0 tap 380 455\nat 5.2 tap 387 775\nat 7.0 key\nat 9.0 quit\n');
    const stops = [7.1, 7.25, 7.8];
    const url = `${copy.base}/?seed=7&ads=off&script=made/popup.script`;
    const simd = await canvasAt(url, stops);
    const plain = await canvasAt(url + '&simd=0', stops);
    if (simd.kind !== 'simd' || plain.kind !== 'plain') throw new Error(`modules run: ${simd.kind}, ${plain.kind}`);
    for (const e of [...simd.errors, ...plain.errors]) throw new Error('page error: ' + e);
    stops.forEach((stop, i) => {
      const a = Buffer.from(simd.shots[i].pixels, 'base64');
      const b = Buffer.from(plain.shots[i].pixels, 'base64');
      if (simd.shots[i].clock !== plain.shots[i].clock)
        throw new Error(`at ${stop} s the clocks differ: ${simd.shots[i].clock}, ${plain.shots[i].clock}`);
      if (a.length !== b.length || a.length === 0) throw new Error(`at ${stop} s: ${a.length} and ${b.length} bytes`);
      let n = 0, first = -1;
      for (let p = 0; p < a.length; p += 4)
        if (a[p] !== b[p] || a[p + 1] !== b[p + 1] || a[p + 2] !== b[p + 2]) { if (first < 0) first = p / 4; n++; }
      const w = simd.shots[i].w;
      if (n) throw new Error(`at ${stop} s ${n} pixels differ between the modules, the first at (${first % w}, ${Math.floor(first / w)})`);
    });
    // The moments show the popup: its shade darkens the screen against the cards before it.
    const before = await canvasAt(url, [6.9]);
    const dark = (pixels) => { const d = Buffer.from(pixels, 'base64'); let sum = 0; for (let p = 0; p < d.length; p += 4) sum += d[p] + d[p + 1] + d[p + 2]; return sum; };
    if (!(dark(simd.shots[2].pixels) < dark(before.shots[0].pixels) * 0.9))
      throw new Error('the moment after the key does not show the popup\'s shade');
  } finally {
    await copy.remove();
  }
});

// A tab nobody touches rests: after its quiet spell the game steps only every few display
// frames, each step taking the time that passed, and the first touch brings every frame back at
// once and is itself taken (the play button answers).
test('quiet_tab_rests_then_rests_longer_and_its_first_touch_wakes_it', async () => {
  const page = await browser.newPage();
  // Slow rests (about 7, then 4 steps a second) stay slower than the display even on a loaded
  // machine, and under the game's longest step (0.25 s), so the clock keeps time.
  await page.evaluateOnNewDocument(() => {
    window.btRestAfter = 3000;
    window.btRestStepMs = 150;
    window.btLongRestAfter = 6000;
    window.btLongRestStepMs = 240;
  });
  const game = await openGame(browser, `${base}/?seed=7&trace=1&ads=off`, page);
  // The game's steps over the next `n` display frames.
  const stepsOver = (n) => page.evaluate((frames) => new Promise((resolve) => {
    const first = btStats.frames;
    let k = 0;
    const tick = () => (++k >= frames ? resolve(btStats.frames - first) : requestAnimationFrame(tick));
    requestAnimationFrame(tick);
  }), n);
  // The game clock's advance at each of the last `n` steps, in seconds.
  const lastSteps = (n) => page.evaluate((k) => {
    const c = btStats.frameClocks.slice(-k - 1);
    return c.slice(1).map((t, i) => t - c[i]);
  }, n);
  const pace = () => page.evaluate(() => Module._bt_web_resting());
  // Each step while resting takes the time since the last one: at least the rest's pace (a
  // timer waits that long at least, to the millisecond; the first step of a rest follows the
  // last step of the pace before it at once).
  const pacedAtLeast = async (ms) => {
    await page.waitForFunction((n) => btStats.frames >= n, { timeout: WAIT, polling: 'raf' },
      await page.evaluate(() => btStats.frames) + 4);
    const steps = await lastSteps(3);
    if (steps.some((dt) => dt < ms / 1000 - 0.001)) throw new Error(`steps of ${steps.join(', ')} s at a pace of ${ms} ms`);
  };
  await until(game, scene('main_Screen'), 'the main screen');
  if (await pace()) throw new Error('resting before its quiet spell');
  const early = await stepsOver(20);
  if (early < 19) throw new Error(`${early} steps in 20 display frames before the quiet spell`);
  await page.waitForFunction(() => Module._bt_web_resting() === 150, { timeout: WAIT, polling: 'raf' });
  const clock = await page.evaluate(() => Module._bt_web_clock());
  if (clock < 3.0) throw new Error(`resting at ${clock} s of a quiet spell of 3 s`);
  const resting = await stepsOver(60);
  if (resting < 2 || resting > 30) throw new Error(`${resting} steps in 60 display frames while resting`);
  await pacedAtLeast(150);
  await page.waitForFunction(() => Module._bt_web_resting() === 240, { timeout: WAIT, polling: 'raf' });
  const longClock = await page.evaluate(() => Module._bt_web_clock());
  if (longClock < 6.0) throw new Error(`the long rest at ${longClock} s of a quiet spell of 6 s`);
  await pacedAtLeast(240);
  const before = game.trace.length;
  await tap(game, 380, 455);  // play
  if (await pace()) throw new Error('still resting after a touch');
  const awake = await stepsOver(20);
  if (awake < 19) throw new Error(`${awake} steps in 20 display frames after the touch`);
  await until(game, (g) => g.trace.slice(before).find((e) => e.ev === 'sound' && e.file === 'play_btn_click.mp3'),
    "the play button's sound");
  await until(game, scene('Level_Screen'), 'the mode chooser');
  if (game.errors.length) throw new Error('errors: ' + game.errors.join(' | '));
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

// The store's flushes are written just after the frame that asked for them. Held back for an
// hour here, a flag still reaches the browser's storage when the tab is hidden, and when the
// page goes away, right after it changed.
test('flag_changed_just_before_the_tab_hides_or_the_page_goes_is_kept', async () => {
  const page = await browser.newPage();
  await page.evaluateOnNewDocument(() => { window.btStoreWriteAfter = 3600000; });
  const game = await openGame(browser, `${base}/?seed=7&trace=1&ads=off&script=scripts/flag_twice.script`, page);
  const written = async (value) => {
    const set = await until(game, (g) => g.trace.find((e, i) => e.ev === 'store' && e.key === 'AllowApplovin' &&
      e.value === value && g.trace.slice(i).some((f) => f.ev === 'flush')), `the flag set to ${value} and flushed`);
    await clockAt(game, set.t + 0.3);
    await page.evaluate(() => Module.storeSaved());
    const held = await storedText(game);
    if (held && held.includes(`AllowApplovin=${value}`)) throw new Error('the write was not held back: ' + held);
  };
  await written(true);
  const other = await browser.newPage();
  await other.goto(`${base}/manifest.webmanifest`);
  await other.bringToFront();
  await page.waitForFunction(() => document.hidden, { timeout: WAIT, polling: 50 });
  await page.evaluate(() => Module.storeSaved());
  const hidden = await storedText(game);
  if (!hidden || !hidden.includes('AllowApplovin=true')) throw new Error('not kept when hidden: ' + hidden);

  await page.bringToFront();
  await written(false);
  // The page going away (its pagehide; whether the browser then finishes a save begun there is
  // the browser's own affair).
  await page.evaluate(() => window.dispatchEvent(new PageTransitionEvent('pagehide', { persisted: false })));
  await page.evaluate(() => Module.storeSaved());
  const gone = await storedText(game);
  if (!gone || !gone.includes('AllowApplovin=false')) throw new Error('not kept when the page goes away: ' + gone);
  await other.close();
  await page.close();
  if (game.errors.length) throw new Error('errors: ' + game.errors.join(' | '));
});

test('second_visit_works_offline', async () => {
  const game = await openGame(browser, `${base}/?trace=1&ads=off`);
  // The service worker has taken over, with the game and its pack cached.
  await game.page.waitForFunction(async () => {
    const reg = await navigator.serviceWorker.ready;
    if (!reg.active || !navigator.serviceWorker.controller) return false;
    const cache = await caches.open('bramble-tots-' + window.btVersion);
    return Boolean(await cache.match(Module.list.pack)) &&
      Boolean(await cache.match(Module.list.modules[window.btModule] + '.wasm'));
  }, { timeout: WAIT, polling: 200 });
  await new Promise((resolve) => server.close(resolve));
  server.closeAllConnections?.();
  try {
    // The page is kept once: its own name is the same page.
    for (const page of ['', 'index.html']) {
      game.trace.length = 0;
      await openGame(browser, `${base}/${page}?trace=1&ads=off`, game.page);
      await until(game, scene('main_Screen'), `the main screen, offline, at /${page}`);
    }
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

// [SECTION] Helpers of the language, store and update tests

const packTool = path.join(here, '../../tools/web/pack.py');
const workerTemplate = path.join(here, '../../web/sw.js');

// A copy of the site in a folder of its own, changed by `change(folder)` (then packed again when
// it says so), on a server of its own. `made` is a folder served under /made/ for files a test
// writes (scripts).
async function siteCopy(change) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'bt-site-'));
  const made = fs.mkdtempSync(path.join(os.tmpdir(), 'bt-made-'));
  fs.cpSync(site, dir, { recursive: true });
  if (change && change(dir)) repack(dir);
  const copy = { dir, made, server: null, base: '' };
  copy.start = async (port = 0) => {
    copy.server = await serve({ root: dir, port, mounts: { '/scripts/': path.join(here, 'scripts'), '/made/': made } });
    copy.base = `http://127.0.0.1:${copy.server.address().port}`;
  };
  copy.stop = async () => {
    if (!copy.server) return;
    // Connections still open (a download cut short by a closed page) would keep close() waiting.
    const closed = new Promise((resolve) => copy.server.close(resolve));
    copy.server.closeAllConnections?.();
    await closed;
    copy.server = null;
  };
  copy.remove = async () => {
    await copy.stop();
    fs.rmSync(dir, { recursive: true, force: true });
    fs.rmSync(made, { recursive: true, force: true });
  };
  await copy.start();
  return copy;
}

function repack(dir) {
  return execFileSync('/usr/bin/python3', [packTool, dir, workerTemplate], { encoding: 'utf8' }).trim();
}

const siteFacts = () => JSON.parse(fs.readFileSync(path.join(site, 'files.json'), 'utf8'));

// A second browser window (a tab behind another would be hidden, and its game would stop).
async function newWindow(b) {
  const session = await b.target().createCDPSession();
  const mark = `about:blank#window-${Date.now()}-${Math.random()}`;
  await session.send('Target.createTarget', { url: mark, newWindow: true });
  const target = await b.waitForTarget((t) => t.url() === mark, { timeout: WAIT });
  const page = await target.page();
  await page.setViewport(VIEW);
  return page;
}

// Waits until the service worker of this build controls the page and has cached the game and the
// packs named.
async function offlineReady(game, packs = []) {
  await game.page.waitForFunction(async (names) => {
    const reg = await navigator.serviceWorker.ready;
    if (!reg.active || !navigator.serviceWorker.controller) return false;
    const cache = await caches.open('bramble-tots-' + window.btVersion);
    for (const name of [Module.list.pack, Module.list.modules[window.btModule] + '.wasm', ...names])
      if (!(await cache.match(name))) return false;
    return true;
  }, { timeout: WAIT, polling: 200 }, packs);
}

// Asks the game's page to play in `code` (as the grown-ups' corner does) and waits for the game
// to start again in it.
async function switchLanguage(game, code) {
  game.trace.length = 0;
  game.errors.length = 0;
  const moved = game.page.waitForNavigation({ timeout: WAIT });
  await game.page.evaluate((c) => { window.btSwitchLanguage(c); }, code);
  await moved;
  await game.page.waitForFunction(() => window.btStats && window.btStats.firstFrame > 0, { timeout: WAIT });
  await until(game, (g) => g.trace.find((e) => e.ev === 'language'), 'the language of the new start');
  const lang = game.trace.find((e) => e.ev === 'language');
  if (lang.code !== code) throw new Error(`the game started in ${lang.code}, not ${code}`);
}

const languageOf = (game) => until(game, (g) => g.trace.find((e) => e.ev === 'language'), 'the language').then((e) => e.code);

// Every file of the store's folder as the browser keeps it: path -> text.
async function storedFiles(page) {
  return page.evaluate(() => new Promise((resolve, reject) => {
    const open = indexedDB.open('/store');
    open.onerror = () => reject(open.error);
    open.onsuccess = () => {
      const db = open.result;
      if (!db.objectStoreNames.contains('FILE_DATA')) return resolve({});
      const out = {};
      const cursor = db.transaction('FILE_DATA').objectStore('FILE_DATA').openCursor();
      cursor.onsuccess = () => {
        const c = cursor.result;
        if (!c) {
          db.close();
          return resolve(out);
        }
        if (c.value && c.value.contents) out[c.primaryKey] = new TextDecoder().decode(c.value.contents);
        c.continue();
      };
      cursor.onerror = () => reject(cursor.error);
    };
  }));
}

// Puts `files` (path -> text) into the store's folder as the browser keeps it, before the game
// is opened (the page at `url` is any page of the site's origin).
async function plantStore(page, url, files) {
  await page.goto(url);
  await page.evaluate((entries) => new Promise((resolve, reject) => {
    const open = indexedDB.open('/store', 21);
    open.onupgradeneeded = () => {
      const objects = open.result.createObjectStore('FILE_DATA');
      objects.createIndex('timestamp', 'timestamp', { unique: false });
    };
    open.onerror = () => reject(open.error);
    open.onsuccess = () => {
      const tx = open.result.transaction('FILE_DATA', 'readwrite');
      for (const [p, text] of Object.entries(entries))
        tx.objectStore('FILE_DATA').put({ timestamp: new Date(), mode: 33188, contents: new TextEncoder().encode(text) }, p);
      tx.oncomplete = () => { open.result.close(); resolve(); };
      tx.onerror = () => reject(tx.error);
    };
  }), files);
}

// The flags of a store's text that are true.
const trueFlags = (text) => new Set((text || '').split('\n').filter((l) => l.endsWith('=true')).map((l) => l.slice(0, -5)));

// Shot of a rectangle of the game in design units, as pixels.
async function shotOf(game, [x0, y0, x1, y1]) {
  const a = toPage(x0, y1);
  const b = toPage(x1, y0);
  return readPng(Buffer.from(await game.page.screenshot({ type: 'png',
    clip: { x: a.x, y: a.y, width: b.x - a.x, height: b.y - a.y } })));
}

// The share of pixels that differ by more than a little between two shots of one size.
function differing(a, b) {
  let n = 0;
  for (let y = 0; y < a.height; ++y)
    for (let x = 0; x < a.width; ++x)
      if (a.at(x, y).some((v, i) => Math.abs(v - b.at(x, y)[i]) > 40)) n++;
  return n / (a.width * a.height);
}

// From the chooser, the cards; resolves once the first card's caption has come in.
async function toFirstCard(game) {
  await toChooser(game);
  await tap(game, 387, 775);
  const cards = await until(game, scene('card_level'), 'the animal cards');
  await until(game, soundAfter(cards.t, (f) => f === 'sound_1_1.mp3'), "the first card's recording");
  await clockAt(game, cards.t + 2.5);
}
const CAPTION = [180, 40, 560, 140];  // the card's word, design units

// Drags every letter tile of the spelling screen into its slot, the upper word first; returns the
// pictures of the upper word's tiles in slot order. (A tile in place and its slot are drawn at
// opacity 254; the ones still to place at 255.)
async function spellWholeItem(game) {
  const placed = [];
  for (let drops = 0; drops < 40; ++drops) {
    const all = nodes(await dump(game));
    const tile = all.filter((n) => /^splling_\d+\.png$/.test(n.picture || '') && n.opacity === 255 && n.tag >= 0)
      .sort((a, b) => b.y - a.y)[0];
    if (!tile) break;
    const upper = tile.y > 512;
    const slot = all.find((s) => s.picture === 'spalling_box.png' && s.opacity === 255 &&
      s.tag === tile.tag && (s.y > 270) === upper);
    if (!slot) throw new Error(`no free slot for the tile ${tile.picture} (tag ${tile.tag})`);
    const before = game.trace.length;
    await drag(game, [tile.x, tile.y], [slot.x, slot.y]);
    const heard = await until(game, (g) => g.trace.slice(before).find((e) => e.ev === 'sound' &&
      (e.file === 'rightShape.mp3' || e.file === 'wrongShape.mp3')), 'the drop\'s sound');
    if (heard.file !== 'rightShape.mp3') throw new Error(`the tile ${tile.picture} was judged wrong`);
    await clockAt(game, heard.t + 1.0);  // the tile settles in its slot, and tiles answer again
    if (upper) placed.push({ x: slot.x, picture: tile.picture });
  }
  return placed.sort((a, b) => a.x - b.x).map((p) => p.picture);
}

// [SECTION] Tests: language packs in the browser

test('spanish_pack_end_to_end_the_cards_word_a_spelt_item_and_a_reload', async () => {
  const game = await openGame(browser, `${base}/?seed=7&trace=1&ads=off`);
  if ((await languageOf(game)) !== 'en') throw new Error('an English browser did not start in English');
  await toFirstCard(game);
  const english = await shotOf(game, CAPTION);
  // The grown-ups' corner switches to Spanish: the game starts again in it.
  await switchLanguage(game, 'es');
  await toFirstCard(game);
  const spanish = await shotOf(game, CAPTION);
  if (differing(english, spanish) < 0.02)
    throw new Error('the first card shows the English word in Spanish');
  // Seed 7 opens the first item, the lion: LEÓN, the Ó a tile of the Spanish pack alone.
  await openGame(browser, `${base}/?seed=7&trace=1&ads=off`, game.page);
  if ((await languageOf(game)) !== 'es') throw new Error('a reload forgot the language');
  await toChooser(game);
  await tap(game, 390, 435);
  const spelling = await until(game, scene('Spalling_level'), 'the spelling screen');
  await clockAt(game, spelling.t + 3.0);
  const word = await spellWholeItem(game);
  const expected = ['splling_12.png', 'splling_5.png', 'splling_30.png', 'splling_14.png'];
  if (JSON.stringify(word) !== JSON.stringify(expected))
    throw new Error(`the upper word was spelt with ${word.join(' ')}, not L E Ó N`);
  if (game.errors.length) throw new Error('errors: ' + game.errors.join(' | '));
});

test('browser_in_spanish_plays_spanish_on_first_visit_and_fetches_no_other_pack', async () => {
  // A browser whose own language is Spanish (its first visit: nothing chosen, nothing cached).
  await close(browser);
  browser = await launch(['--lang=es-ES', '--accept-lang=es-ES,es']);
  const page = await browser.newPage();
  const fetched = [];
  page.on('request', (r) => fetched.push(new URL(r.url()).pathname.slice(1)));
  const game = await openGame(browser, `${base}/?seed=7&trace=1&ads=off`, page);
  if ((await languageOf(game)) !== 'es') throw new Error('a Spanish browser did not start in Spanish');
  await until(game, scene('main_Screen'), 'the main screen');
  const facts = siteFacts();
  const packs = [...new Set(fetched.filter((f) => f.endsWith('.pack')))].sort();
  const wanted = [facts.pack, facts.langs.es.pack].sort();
  if (JSON.stringify(packs) !== JSON.stringify(wanted))
    throw new Error(`the first visit fetched ${packs.join(', ')}, not ${wanted.join(', ')}`);
  if (await page.evaluate(() => document.documentElement.lang) !== 'es') throw new Error('the page is not in Spanish');
});

test('language_changes_offline_between_two_packs_already_played', async () => {
  const copy = await siteCopy();
  try {
    const game = await openGame(browser, `${copy.base}/?seed=7&trace=1&ads=off&lang=es`);
    await offlineReady(game, [siteFacts().langs.es.pack]);
    await switchLanguage(game, 'de');  // online: the German pack is fetched and kept
    await offlineReady(game, [siteFacts().langs.es.pack, siteFacts().langs.de.pack]);
    const port = Number(new URL(copy.base).port);
    await copy.stop();
    await switchLanguage(game, 'es');
    await until(game, scene('main_Screen'), 'the main screen in Spanish, offline');
    await switchLanguage(game, 'de');
    await until(game, scene('main_Screen'), 'the main screen in German, offline');
    // A language never played is not there offline: the switch says no, and the game plays on.
    const frames = await game.page.evaluate(() => window.btStats.frames);
    if (await game.page.evaluate(() => window.btSwitchLanguage('fr')) !== false)
      throw new Error('a pack never fetched was switched to offline');
    await game.page.waitForFunction((n) => window.btStats.frames > n + 10, { timeout: WAIT, polling: 'raf' }, frames);
    if ((await languageOf(game)) !== 'de') throw new Error('the failed switch changed the language');
    await copy.start(port);
  } finally {
    await copy.remove();
  }
});

// [SECTION] Tests: the store in the browser

test('two_windows_keep_each_others_flags', async () => {
  const copy = await siteCopy();
  try {
    const keys = { A: [], B: [] };
    for (const side of ['A', 'B']) {
      const lines = [];
      for (let i = 0; i < 30; ++i) {
        keys[side].push(`Window${side}_${i}`);
        // The two windows write in turns, a tenth of a second apart (on their own clocks).
        lines.push(`at ${(1 + i * 0.2 + (side === 'B' ? 0.1 : 0)).toFixed(2)} store Window${side}_${i} true`);
      }
      lines.push('at 120.0 quit');  // the game plays on while the test looks
      fs.writeFileSync(path.join(copy.made, `${side}.script`), lines.join('\n') + '\n');
    }
    const a = await openGame(browser, `${copy.base}/?seed=7&trace=1&ads=off&script=made/A.script`);
    const b = await openGame(browser, `${copy.base}/?seed=7&trace=1&ads=off&script=made/B.script`, await newWindow(browser));
    for (const [game, side] of [[a, 'A'], [b, 'B']])
      await until(game, (g) => g.trace.filter((e) => e.ev === 'store' && e.key.startsWith(`Window${side}_`)).length === 30,
        `window ${side}'s 30 writes`);
    for (const game of [a, b]) await game.page.evaluate(() => Module.storeSaved());
    const stored = trueFlags((await storedFiles(a.page))['/store/store']);
    const lost = [...keys.A, ...keys.B].filter((k) => !stored.has(k));
    if (lost.length) throw new Error(`${lost.length} flags lost: ${lost.join(' ')}`);
    // A window started again reads them all.
    await openGame(browser, `${copy.base}/?seed=7&trace=1&ads=off`, b.page);
    const read = trueFlags(await b.page.evaluate(() => FS.readFile('/store/store', { encoding: 'utf8' })));
    const unread = [...keys.A, ...keys.B].filter((k) => !read.has(k));
    if (unread.length) throw new Error(`the new start lacks ${unread.join(' ')}`);
  } finally {
    await copy.remove();
  }
});

test('store_save_asked_for_during_a_save_runs_after_it', async () => {
  const game = await openGame(browser, `${base}/?seed=7&trace=1&ads=off`);
  await game.page.waitForFunction(() => window.btStats.saves > 0, { timeout: WAIT });
  await game.page.evaluate(() => Module.storeSaved());
  // While the next save writes, the folder changes again (as a flush of the game would) and a
  // save is asked for: it runs after the first, and the stored folder ends with the change.
  await game.page.evaluate(() => {
    const put = IDBObjectStore.prototype.put;
    let armed = true;
    IDBObjectStore.prototype.put = function (...args) {
      if (armed) {
        armed = false;
        const text = FS.readFile('/store/store', { encoding: 'utf8' });
        FS.writeFile('/store/store', text + 'DuringTheSave=true\n');
        Module.saveStore();
      }
      return put.apply(this, args);
    };
    const text = FS.readFile('/store/store', { encoding: 'utf8' });
    FS.writeFile('/store/store', text + 'BeforeTheSave=true\n');
    Module.saveStore();
  });
  await game.page.evaluate(() => Module.storeSaved());
  const flags = trueFlags((await storedFiles(game.page))['/store/store']);
  for (const k of ['BeforeTheSave', 'DuringTheSave'])
    if (!flags.has(k)) throw new Error(`${k} was not saved`);
});

test('store_saves_that_fail_or_never_end_are_reported_and_the_next_is_tried', async () => {
  // Each fault starts after the first saves and is then taken away; the next save stores what
  // the failed one could not.
  const faults = [
    // (This Chromium does not enforce a quota override on IndexedDB writes, so the refusal is
    // made as a full quota makes it: the transaction aborts.)
    ['a write the storage refuses', async (page) => {
      await page.evaluate(() => {
        window.realPut = IDBObjectStore.prototype.put;
        IDBObjectStore.prototype.put = function (...args) {
          const req = window.realPut.apply(this, args);
          this.transaction.abort();
          return req;
        };
      });
      return () => page.evaluate(() => { IDBObjectStore.prototype.put = window.realPut; });
    }],
    ['a save that never ends (another window holds the storage)', async () => {
      const other = await newWindow(browser);
      await other.goto(`${base}/manifest.webmanifest`);
      await other.evaluate(() => new Promise((resolve) => {
        const open = indexedDB.open('/store');
        open.onsuccess = () => {
          const objects = open.result.transaction('FILE_DATA', 'readwrite').objectStore('FILE_DATA');
          window.held = true;
          (function hold() { if (window.held) objects.get('nothing').onsuccess = hold; })();
          resolve();
        };
      }));
      return () => other.evaluate(() => { window.held = false; });
    }],
  ];
  for (const [name, start] of faults) {
    const page = await browser.newPage();
    await page.evaluateOnNewDocument(() => { window.btSaveDeadline = 1500; });
    const game = await openGame(browser, `${base}/?seed=7&trace=1&ads=off`, page);
    await page.waitForFunction(() => window.btStats.saves > 0, { timeout: WAIT });
    await page.evaluate(() => Module.storeSaved());
    const end = await start(page);
    await page.evaluate(() => {
      window.failedBefore = window.btStats.failedSaves;
      const text = FS.readFile('/store/store', { encoding: 'utf8' });
      FS.writeFile('/store/store', text + 'Unsaved=true\n');
      Module.saveStore();
    });
    await page.waitForFunction(() => window.btStats.failedSaves > window.failedBefore, { timeout: WAIT });
    const lines = game.errors.filter((e) => e.includes("cannot save to the browser's storage"));
    if (lines.length !== 1) throw new Error(`${name}: expected one error line, got: ${game.errors.join(' | ')}`);
    await end();
    const saves = await page.evaluate(() => window.btStats.saves);
    await page.evaluate(() => Module.ccall('bt_web_flush_store', null, [], []));
    await page.waitForFunction((n) => window.btStats.saves > n, { timeout: WAIT }, saves);
    if (!trueFlags((await storedFiles(page))['/store/store']).has('Unsaved'))
      throw new Error(`${name}: the next save did not store what the failed one could not`);
    if (!game.errors.some((e) => e.includes('written again')))
      throw new Error(`${name}: the working save again is not said`);
    await page.close();
  }
});

test('no_indexeddb_the_game_plays_and_keeps_flags_for_the_visit', async () => {
  const page = await browser.newPage();
  await page.evaluateOnNewDocument(() => {
    Object.defineProperty(window, 'indexedDB', { value: undefined, configurable: true });
  });
  const game = await openGame(browser, `${base}/?seed=7&trace=1&ads=grant`, page);
  await toChooser(game);
  await tap(game, 396, 607);  // the puzzle, locked: the host grants at once and writes the flag
  const granted = await until(game, (g) => g.trace.find((e) => e.ev === 'store' && e.key === 'AllowApplovin' && e.value === false),
    'the unlock read from the store');
  await clockAt(game, granted.t + 0.1);
  await tap(game, 396, 607);
  await until(game, scene('Puzzle'), 'the puzzle, unlocked by the flag of this visit');
  const said = game.errors.filter((e) => /keeps no storage/.test(e));
  if (said.length !== 1 || game.errors.length !== 1)
    throw new Error('expected one line saying the flags last for this visit, got: ' + game.errors.join(' | '));
});

test('a_store_that_is_not_a_store_is_kept_aside_and_a_fresh_one_started', async () => {
  const page = await browser.newPage();
  await plantStore(page, `${base}/manifest.webmanifest`, { '/store/store': 'garbage\nAllowApplovin=true\n' });
  const game = await openGame(browser, `${base}/?seed=7&trace=1&ads=off&script=scripts/grant.script`, page);
  await until(game, (g) => g.trace.find((e) => e.ev === 'store' && e.key === 'AllowApplovin' && e.value),
    "the host's write");
  await page.evaluate(() => Module.storeSaved());
  const said = game.errors.filter((e) => e.includes('store'));
  if (said.length !== 1) throw new Error('expected one line about the store, got: ' + game.errors.join(' | '));
  const files = await storedFiles(page);
  if (!trueFlags(files['/store/store']).has('AllowApplovin') || !files['/store/store'].startsWith('bramble-tots-store'))
    throw new Error('no fresh store was saved: ' + JSON.stringify(files));
  if (!Object.entries(files).some(([p, t]) => p.startsWith('/store/store.corrupt') && t.startsWith('garbage')))
    throw new Error('the bad file was not kept aside: ' + JSON.stringify(files));
});

// [SECTION] Tests: the site's packs and new versions

test('cut_or_long_pack_is_refused_with_a_message', async () => {
  const facts = siteFacts();
  const cases = [
    ['the base pack cut', facts.pack, (b) => b.subarray(0, b.length - 1000), ''],
    ['the base pack longer', facts.pack, (b) => Buffer.concat([b, Buffer.alloc(10)]), ''],
    ['the Spanish pack cut', facts.langs.es.pack, (b) => b.subarray(0, b.length / 2), '&lang=es'],
  ];
  for (const [name, pack, cut, query] of cases) {
    const copy = await siteCopy((dir) => {
      const file = path.join(dir, pack);
      fs.writeFileSync(file, cut(fs.readFileSync(file)));
    });
    const page = await browser.newPage();
    try {
      await page.goto(`${copy.base}/?seed=7${query}`);
      const shown = await page.waitForFunction(() => document.getElementById('cover').className === 'failed' &&
        document.getElementById('message').textContent, { timeout: WAIT });
      const message = await shown.jsonValue();
      if (!message.includes(pack)) throw new Error(`${name}: the message does not name the pack: ${message}`);
      if (await page.evaluate(() => window.btStats.firstFrame)) throw new Error(`${name}: the game started`);
    } finally {
      await page.close();
      await copy.remove();
    }
  }
});

test('a_new_version_of_the_site_plays_after_a_reload', async () => {
  const copy = await siteCopy();
  try {
    const game = await openGame(browser, `${copy.base}/?seed=7&trace=1&ads=off`);
    await offlineReady(game);
    const old = await game.page.evaluate(() => window.btVersion);
    // The site is built again with a change.
    fs.appendFileSync(path.join(copy.dir, 'page.js'), '\n// another build\n');
    const next = repack(copy.dir);
    if (next === old) throw new Error('the rebuilt site has the old version');
    await openGame(browser, `${copy.base}/?seed=7&trace=1&ads=off`, game.page);
    const running = await game.page.evaluate(() => window.btVersion);
    if (running !== next) throw new Error(`the reload plays ${running}, not the new ${next}`);
    await until(game, scene('main_Screen'), 'the main screen of the new version');
    // And it is the offline copy now.
    await offlineReady(game);
  } finally {
    await copy.remove();
  }
});

test('page_messages_are_in_the_pages_language', async () => {
  // A Spanish pack whose page texts are marked, so the page's choice shows.
  const texts = { 'page.loading': 'ES cargando', 'page.no_wasm': 'ES sin WebAssembly',
    'page.missing_file': 'ES falta {file}', 'page.no_list': 'ES sin lista {why}' };
  const copy = await siteCopy((dir) => {
    const body = Object.entries(texts).map(([k, v]) => `<key>${k}</key><string>${v}</string>`).join('');
    fs.writeFileSync(path.join(dir, 'assets/lang/es/Texts.plist'),
      `<?xml version="1.0" encoding="UTF-8"?><plist version="1.0"><dict>${body}</dict></plist>`);
    return true;
  });
  const cases = [
    ['no WebAssembly', () => { delete window.WebAssembly; }, '', /^ES sin WebAssembly$/],
    ['a file of the game missing', null, 'bramble-tots-simd.js', /^ES falta .*bramble-tots-simd\.js/],
    ['no file list', null, 'files.json', /^ES sin lista HTTP 404$/],
  ];
  try {
    // While it loads, the page says so in its language too.
    const page = await browser.newPage();
    await page.goto(`${copy.base}/?lang=es`);
    const loading = await page.evaluate(() => document.getElementById('message').textContent);
    if (loading !== texts['page.loading']) throw new Error(`while loading the page says "${loading}"`);
    await page.close();
    for (const [name, before, hidden, wanted] of cases) {
      await copy.stop();
      copy.server = await serve({ root: copy.dir, hide: new Set(hidden ? ['/' + hidden] : []) });
      copy.base = `http://127.0.0.1:${copy.server.address().port}`;
      const page = await browser.newPage();
      if (before) await page.evaluateOnNewDocument(before);
      await page.goto(`${copy.base}/?lang=es`);
      const shown = await page.waitForFunction(() => document.getElementById('cover').className === 'failed' &&
        document.getElementById('message').textContent, { timeout: WAIT });
      const message = await shown.jsonValue();
      if (!wanted.test(message)) throw new Error(`${name}: the page says "${message}"`);
      await page.close();
    }
  } finally {
    await copy.remove();
  }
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

// A test that has not ended after this long fails: a fault makes it fail, never hang the run.
const TEST_DEADLINE = Number(process.env.BT_BROWSER_TEST_DEADLINE_MS) || 300000;

function runInChild(name) {
  return new Promise((resolve) => {
    const child = spawn(process.execPath, [fileURLToPath(import.meta.url), site],
      { env: { ...process.env, BT_BROWSER_TEST: name }, stdio: ['ignore', 'pipe', 'pipe'] });
    let output = '';
    let late = false;
    child.stdout.on('data', (d) => { output += d; });
    child.stderr.on('data', (d) => { output += d; });
    // SIGTERM first: the browser driver closes its browser on it; SIGKILL if that hangs too.
    const deadline = setTimeout(() => {
      late = true;
      child.kill('SIGTERM');
      setTimeout(() => child.kill('SIGKILL'), 5000).unref();
    }, TEST_DEADLINE);
    child.on('close', (code) => {
      clearTimeout(deadline);
      process.stdout.write(output);
      if (late) console.log(`FAIL ${name}: still running after ${TEST_DEADLINE / 1000} s`);
      else if (code !== 0 && !output.includes(`FAIL ${name}`)) console.log(`FAIL ${name}: exit ${code}`);
      resolve(code === 0 && !late);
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
  const queue = tests.map((t) => t.name).filter((n) => !only.length || only.some((o) => n.includes(o)));
  let passed = 0, failed = 0;
  const worker = async () => {
    for (let name = queue.shift(); name; name = queue.shift()) {
      if (await runInChild(name)) passed++;
      else failed++;
    }
  };
  await Promise.all(Array.from({ length: Math.min(jobs, queue.length) }, worker));
  console.log(`${passed} passed, ${failed} failed`);
  process.exit(failed ? 1 : 0);
}

main().catch((e) => {
  console.error(e);
  process.exit(1);
});
