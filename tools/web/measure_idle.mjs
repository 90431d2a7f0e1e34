// Measures what the browser build costs while the screen rests: the CPU of every Chromium process
// (the browser, its renderer, its GPU process with software WebGL) over ten seconds of the idle
// main screen, headless on 127.0.0.1 (tools/web/serve.mjs), and how many of those seconds' frames
// drew anything into the canvas (WebGL's draws and clears, a 2D canvas' putImageData) and how many
// pixels they drew, for docs/performance.md.
//
//   node tools/web/measure_idle.mjs [SITE] [--seconds N] [--runs N]   (npm packages of tests/web)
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
const seconds = option('--seconds', 10);
const runs = option('--runs', 3);
const site = path.resolve(argv.find((a, i) => !a.startsWith('--') && !argv[i - 1]?.startsWith('--')) ||
  path.join(root, 'build-web/site'));
const VIEW = { width: 384, height: 512, deviceScaleFactor: 2, isMobile: true, hasTouch: true };
const tick = 100;  // clock ticks a second of /proc/<pid>/stat (USER_HZ)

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
    const f = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
    (children[f[1]] ||= []).push(name);
    ticks[name] = Number(f[11]) + Number(f[12]);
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

const server = await serve({ root: site });
const base = `http://127.0.0.1:${server.address().port}`;
for (let run = 0; run < runs; ++run) {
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
  await page.goto(`${base}/?ads=off`);
  await page.waitForFunction(() => window.btStats && btStats.firstFrame > 0, { timeout: 60000 });
  // The main screen's opening is over, and the service worker's install with it.
  await new Promise((r) => setTimeout(r, 4000));
  const drawing = () => page.evaluate(() => ({ ...window.btDrawing, steps: btStats.frames,
    stepMs: btStats.frameTimes.reduce((a, t) => a + t, 0), longest: Math.max(0, ...btStats.frameTimes.slice(-700)) }));
  const pid = browser.process().pid;
  const before = tree(pid);
  const d0 = await drawing();
  const t0 = process.hrtime.bigint();
  await new Promise((r) => setTimeout(r, seconds * 1000));
  const after = tree(pid);
  const d1 = await drawing();
  const wall = Number(process.hrtime.bigint() - t0) / 1e9;
  let used = 0;
  const byType = {};
  for (const [p, t] of Object.entries(after)) {
    used += t - (before[p] || 0);
    let type = 'browser';
    try {
      type = /--type=([\w-]+)/.exec(fs.readFileSync(`/proc/${p}/cmdline`, 'utf8'))?.[1] || type;
    } catch {}
    byType[type] = (byType[type] || 0) + t - (before[p] || 0);
  }
  const parts = Object.entries(byType).filter(([, t]) => t > 0)
    .map(([k, t]) => `${k} ${((100 * t) / tick / seconds).toFixed(1)}`).join(', ');
  const cpu = (100 * used) / tick / wall;
  const steps = d1.steps - d0.steps;
  const drew = d1.frames - d0.frames;
  const pixels = (d1.pixels - d0.pixels) / Math.max(1, drew);
  console.log(`run ${run + 1}: ${cpu.toFixed(1)} % of a core over ${wall.toFixed(1)} s ` +
    `(${parts}); ${steps} steps, ${drew} drew ` +
    `(${(drew / wall).toFixed(1)}/s, ${Math.round(pixels)} pixels each); the game's steps ` +
    `${((d1.stepMs - d0.stepMs) / wall / 10).toFixed(1)} % of the main thread, longest ${d1.longest.toFixed(1)} ms`);
  await browser.close();
  fs.rmSync(profile, { recursive: true, force: true });
}
server.close();
