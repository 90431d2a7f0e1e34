// Measures what the browser build costs while the screen rests: the CPU of every Chromium process
// (the browser, its renderer, its GPU process with software WebGL) over ten seconds of the idle
// main screen, headless on 127.0.0.1 (tools/web/serve.mjs), and how many of those seconds' frames
// drew anything into the canvas (WebGL's draws and clears, a 2D canvas' putImageData) and how many
// pixels they drew, for docs/performance.md. With --threads, the same seconds per thread of each
// process (threads of one name together: "renderer CrRendererMain", "gpu-process VizCompositorTh").
//
//   node tools/web/measure_idle.mjs [SITE...] [--seconds N] [--runs N] [--threads]
//        [--page game|raf|put] [--put WxH] [--wait S] [--query Q] [--rest-after MS]
//        [--rest-step MS] [--long-rest-after MS] [--long-rest-step MS]   (npm packages of tests/web)
//
// Several sites are measured in turn, run by run (A B A B ...), so that each pair sees the same
// load. --page raf measures, instead of the game, a page of the game's canvas that asks for every
// display frame and draws nothing; --page put one that puts a W x H rectangle (default 580 x 96,
// the larger title's size) of a whole-canvas picture to a 2D canvas in every frame, as the game
// does. --wait is how long the page runs before the measured seconds (default 7: the main
// screen's opening is over, the service worker installed, and the game's quiet spell of 5 s
// before it rests too); --query is added to the page's address (the game's default ads=off).
// --rest-after and --rest-step give the game its quiet spell before it rests (0: never) and its
// time from step to step while resting (web/page.js: btRestAfter, btRestStepMs);
// --long-rest-after and --long-rest-step the same for the long rest of a tab left alone (default
// 30 s and 100 ms: give --wait 32 to measure it).
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { createRequire } from 'node:module';
import { serve } from './serve.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const root = path.resolve(here, '../..');
const require = createRequire(path.join(root, 'tests/web/package.json'));
const puppeteer = require('puppeteer-core');
const argv = process.argv.slice(2);
const option = (name, fallback) => {
  const i = argv.indexOf(name);
  return i >= 0 ? Number(argv[i + 1]) : fallback;
};
const text = (name, fallback) => {
  const i = argv.indexOf(name);
  return i >= 0 ? argv[i + 1] : fallback;
};
const seconds = option('--seconds', 10);
const runs = option('--runs', 3);
const wait = option('--wait', 7);
const restAfter = option('--rest-after', undefined);
const restStep = option('--rest-step', undefined);
const longRestAfter = option('--long-rest-after', undefined);
const longRestStep = option('--long-rest-step', undefined);
const threads = argv.includes('--threads');
const kind = text('--page', 'game');
const query = text('--query', kind === 'game' ? 'ads=off' : '');
const [putW, putH] = text('--put', '580x96').split('x').map(Number);
const valued = new Set(['--seconds', '--runs', '--page', '--put', '--wait', '--query',
  '--rest-after', '--rest-step', '--long-rest-after', '--long-rest-step']);
const sites = argv.filter((a, i) => !a.startsWith('--') && !valued.has(argv[i - 1]))
  .map((a) => path.resolve(a));
if (!sites.length) sites.push(path.join(root, 'build-web/site'));
if (!['game', 'raf', 'put'].includes(kind)) throw new Error(`--page ${kind}: game, raf or put`);
const VIEW = { width: 384, height: 512, deviceScaleFactor: 2, isMobile: true, hasTouch: true };
const tick = 100;  // clock ticks a second of /proc/<pid>/stat (USER_HZ)

// The CPU ticks (user and system) of a /proc stat line, and its name.
function ticksOf(stat) {
  const f = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
  return { parent: f[1], ticks: Number(f[11]) + Number(f[12]),
    name: stat.slice(stat.indexOf('(') + 1, stat.lastIndexOf(')')) };
}

// The CPU ticks each thread of `pid` has used so far, by thread id: { name, ticks }.
function threadsOf(pid) {
  const out = {};
  let tids = [];
  try {
    tids = fs.readdirSync(`/proc/${pid}/task`);
  } catch {
    return out;  // gone meanwhile
  }
  for (const tid of tids) {
    try {
      const { name, ticks } = ticksOf(fs.readFileSync(`/proc/${pid}/task/${tid}/stat`, 'utf8'));
      out[tid] = { name, ticks };
    } catch {}
  }
  return out;
}

// Every process under `pid`, with the CPU ticks each has used so far.
function tree(pid) {
  const children = {};
  const ticks = {};
  for (const name of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    let stat;
    try {
      stat = fs.readFileSync(`/proc/${name}/stat`, 'utf8');
    } catch {
      continue;  // gone meanwhile
    }
    const t = ticksOf(stat);
    (children[t.parent] ||= []).push(name);
    ticks[name] = t.ticks;
  }
  const out = {};
  for (const todo = [String(pid)]; todo.length;) {
    const p = todo.pop();
    out[p] = ticks[p] || 0;
    todo.push(...(children[p] || []));
  }
  return out;
}

// Counts, per step of the game, the calls that draw and their pixels (a WebGL call's scissor box,
// the whole canvas without one; a putImageData's rectangle), so the figures say how much each
// frame repainted. It asks for no display frame of its own (a loop of requestAnimationFrame would
// cost what it measures): the page's count of steps tells the frames apart.
function countDrawing() {
  const seen = { draws: 0, frames: 0, pixels: 0, lastFrame: -1 };
  window.btDrawing = seen;
  const drew = (pixels) => {
    seen.draws++;
    const frame = window.btStats ? window.btStats.frames : 0;
    if (seen.lastFrame !== frame) {
      seen.lastFrame = frame;
      seen.frames++;
    }
    seen.pixels += pixels;
  };
  const put = CanvasRenderingContext2D.prototype.putImageData;
  CanvasRenderingContext2D.prototype.putImageData = function (data, x, y, ...dirty) {
    drew(dirty.length === 4 ? dirty[2] * dirty[3] : data.width * data.height);
    return put.call(this, data, x, y, ...dirty);
  };
  for (const proto of [WebGLRenderingContext.prototype, WebGL2RenderingContext.prototype]) {
    for (const name of ['drawElements', 'drawArrays', 'clear']) {
      const real = proto[name];
      proto[name] = function (...args) {
        const box = this.isEnabled(this.SCISSOR_TEST) ? this.getParameter(this.SCISSOR_BOX)
          : [0, 0, this.drawingBufferWidth, this.drawingBufferHeight];
        drew(box[2] * box[3]);
        return real.apply(this, args);
      };
    }
  }
}

// The reference pages, the game's canvas as index.html lays it out. The put page takes, in its
// address (--query): tiles=N (the canvas cut into N bands of canvases, each put only where the
// rectangle falls), wrf and desync (the 2D context's willReadFrequently and desynchronized),
// css=RULES (added to each canvas' style), y=ROW (the rectangle's top), and its pace: every=N
// (every Nth display frame), timeout=MS (a timer instead of display frames), tr=MS (a timer,
// then the next display frame); worker (the canvas handed to a worker, which puts what the page
// posts it).
const CANVAS = `<!doctype html><meta name="viewport" content="width=device-width, initial-scale=1">
<style>html, body { margin: 0; height: 100%; overflow: hidden; background: #000; }
canvas { position: fixed; left: 0; top: 0; width: 100vw; height: 100vh; display: block; }</style>
<canvas id="canvas"></canvas>`;
const PAGES = {
  raf: `${CANVAS}<script>
window.btStats = { frames: 0, frameTimes: [], firstFrame: 0 };
(function frame() {
  btStats.frames++;
  btStats.firstFrame ||= performance.now();
  requestAnimationFrame(frame);
})();
</script>`,
  put: `${CANVAS}<script>
const q = new URLSearchParams(location.search);
const W = innerWidth * devicePixelRatio, H = innerHeight * devicePixelRatio;
const x = (W - ${putW}) >> 1, y = Number(q.get('y') || 200);
const every = Number(q.get('every') || 1), timeout = Number(q.get('timeout') || 0);
const tr = Number(q.get('tr') || 0);
const next = (f) => (timeout ? setTimeout(f, timeout)
  : tr ? setTimeout(() => requestAnimationFrame(f), tr) : requestAnimationFrame(f));
window.btStats = { frames: 0, frameTimes: [], firstFrame: 0 };
const first = document.getElementById('canvas');
let put;  // puts the rectangle of the picture as it stands
if (q.has('worker')) {
  first.width = W;
  first.height = H;
  const off = first.transferControlToOffscreen();
  const code = 'let cx; onmessage = (e) => { if (e.data.canvas) { cx = e.data.canvas.getContext("2d", { alpha: false }); return; } ' +
    'const d = e.data; cx.putImageData(new ImageData(new Uint8ClampedArray(d.buffer), d.w, d.h), d.x, d.y); };';
  const worker = new Worker(URL.createObjectURL(new Blob([code], { type: 'text/javascript' })));
  worker.postMessage({ canvas: off }, [off]);
  put = (shade) => {
    const rect = new Uint8ClampedArray(${putW} * ${putH} * 4).fill(shade);
    worker.postMessage({ buffer: rect.buffer, x, y, w: ${putW}, h: ${putH} }, [rect.buffer]);
  };
} else {
  const tiles = Number(q.get('tiles') || 1);
  const band = Math.ceil(H / tiles);
  const options = { alpha: false, desynchronized: q.has('desync'), willReadFrequently: q.has('wrf') };
  const canvases = [];
  for (let i = 0; i < tiles; ++i) {
    const c = i ? document.body.appendChild(document.createElement('canvas')) : first;
    c.width = W;
    c.height = Math.min(band, H - i * band);
    c.style.cssText = 'position: fixed; left: 0; width: 100vw; display: block; top: ' +
      (i * band) / devicePixelRatio + 'px; height: ' + c.height / devicePixelRatio + 'px;' + (q.get('css') || '');
    canvases.push({ c, context: c.getContext('2d', options), y: i * band });
  }
  const pixels = new Uint8ClampedArray(W * H * 4);
  const image = new ImageData(pixels, W, H);
  for (const t of canvases) t.context.putImageData(image, 0, -t.y);
  put = (shade) => {
    for (let i = 0; i < pixels.length; i += 4 * 97) pixels[i] = shade;
    for (const t of canvases) {
      const top = Math.max(y, t.y), bottom = Math.min(y + ${putH}, t.y + t.c.height);
      if (top < bottom) t.context.putImageData(image, 0, -t.y, x, top, ${putW}, bottom - top);
    }
  };
}
let display = 0;
(function frame() {
  if (++display % every) return next(frame);
  const t0 = performance.now();
  btStats.firstFrame ||= t0;
  put(btStats.frames++ & 255);
  btStats.frameTimes.push(performance.now() - t0);
  next(frame);
})();
</script>`,
};
const pages = fs.mkdtempSync(path.join(os.tmpdir(), 'bt-idle-pages-'));
for (const [name, html] of Object.entries(PAGES)) fs.writeFileSync(path.join(pages, `${name}.html`), html);

const servers = await Promise.all(sites.map((s) => serve({ root: s, mounts: { '/bench/': pages } })));
const pct = (t) => (100 * t) / tick / seconds;
for (let run = 0; run < runs; ++run) for (const [which, server] of servers.entries()) {
  const base = `http://127.0.0.1:${server.address().port}`;
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'bt-idle-'));
  const args = ['--headless', '--disable-gpu', '--no-first-run', '--disable-background-networking',
    '--disable-component-update', '--disable-sync', `--user-data-dir=${profile}`,
    '--lang=en-US', '--accept-lang=en-US,en', '--autoplay-policy=no-user-gesture-required'];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  const env = { ...process.env, HOME: profile, XDG_CONFIG_HOME: path.join(profile, 'config'),
    XDG_CACHE_HOME: path.join(profile, 'cache') };
  const browser = await puppeteer.launch({ executablePath: '/usr/bin/chromium', headless: true,
    args, defaultViewport: VIEW, userDataDir: profile, env });
  const page = await browser.newPage();
  await page.evaluateOnNewDocument(countDrawing);
  await page.evaluateOnNewDocument((after, step, longAfter, longStep) => {
    if (after !== null) window.btRestAfter = after;
    if (step !== null) window.btRestStepMs = step;
    if (longAfter !== null) window.btLongRestAfter = longAfter;
    if (longStep !== null) window.btLongRestStepMs = longStep;
  }, restAfter ?? null, restStep ?? null, longRestAfter ?? null, longRestStep ?? null);
  await page.goto(kind === 'game' ? `${base}/?${query}` : `${base}/bench/${kind}.html?${query}`);
  await page.waitForFunction(() => window.btStats && btStats.firstFrame > 0, { timeout: 60000 });
  // The main screen's opening is over, and the service worker's install with it.
  await new Promise((r) => setTimeout(r, wait * 1000));
  const drawing = () => page.evaluate(() => ({ ...window.btDrawing, steps: btStats.frames,
    resting: Boolean(window.Module && Module._bt_web_resting && Module._bt_web_resting()),
    stepMs: btStats.frameTimes.reduce((a, t) => a + t, 0), longest: Math.max(0, ...btStats.frameTimes.slice(-700)) }));
  const pid = browser.process().pid;
  const before = tree(pid);
  const threadsBefore = {};
  for (const p of Object.keys(before)) threadsBefore[p] = threadsOf(p);
  const d0 = await drawing();
  const t0 = process.hrtime.bigint();
  await new Promise((r) => setTimeout(r, seconds * 1000));
  const after = tree(pid);
  const threadsAfter = {};
  for (const p of Object.keys(after)) threadsAfter[p] = threadsOf(p);
  const d1 = await drawing();
  const wall = Number(process.hrtime.bigint() - t0) / 1e9;
  let used = 0;
  const byType = {};
  const byThread = {};
  for (const [p, t] of Object.entries(after)) {
    used += t - (before[p] || 0);
    let type = 'browser';
    try {
      type = /--type=([\w-]+)/.exec(fs.readFileSync(`/proc/${p}/cmdline`, 'utf8'))?.[1] || type;
    } catch {}
    byType[type] = (byType[type] || 0) + t - (before[p] || 0);
    for (const [tid, { name, ticks }] of Object.entries(threadsAfter[p] || {})) {
      const key = `${type} ${name.replace(/\d+$/, '')}`;
      byThread[key] = (byThread[key] || 0) + ticks - (threadsBefore[p]?.[tid]?.ticks || 0);
    }
  }
  const parts = Object.entries(byType).filter(([, t]) => t > 0)
    .map(([k, t]) => `${k} ${pct(t).toFixed(1)}`).join(', ');
  const cpu = (100 * used) / tick / wall;
  const steps = d1.steps - d0.steps;
  const drew = d1.frames - d0.frames;
  const pixels = (d1.pixels - d0.pixels) / Math.max(1, drew);
  const label = sites.length > 1 ? ` ${path.basename(path.dirname(sites[which]))}/${path.basename(sites[which])}` : '';
  console.log(`run ${run + 1}${label} (${kind}, load ${os.loadavg()[0].toFixed(1)}): ` +
    `${cpu.toFixed(1)} % of a core over ${wall.toFixed(1)} s ` +
    `(${parts}); ${steps} steps, ${drew} drew ` +
    `(${(drew / wall).toFixed(1)}/s, ${((d1.draws - d0.draws) / Math.max(1, drew)).toFixed(1)} calls and ` +
    `${Math.round(pixels)} pixels each); the game's steps ` +
    `${((d1.stepMs - d0.stepMs) / wall / 10).toFixed(1)} % of the main thread, longest ${d1.longest.toFixed(1)} ms` +
    (d0.resting && d1.resting ? '; resting throughout' : d0.resting || d1.resting ? '; resting for a part' : ''));
  if (threads) {
    console.log('  threads: ' + Object.entries(byThread).filter(([, t]) => t > 0)
      .sort((a, b) => b[1] - a[1]).map(([k, t]) => `${k} ${pct(t).toFixed(1)}`).join(', '));
  }
  await browser.close();
  fs.rmSync(profile, { recursive: true, force: true });
}
for (const server of servers) server.close();
fs.rmSync(pages, { recursive: true, force: true });
