// Measures the browser build for docs/performance.md and docs/web.md, in headless Chromium from
// 127.0.0.1 (the project's own server, tools/web/serve.mjs): the bytes on the wire of a first
// visit in each language of the site (a browser whose own language it is), time from navigation to the first drawn frame on a first and a second
// (cached, service worker) visit, main-thread time of the busiest frames while the tour plays
// in real time, and the tab's memory after the tour.
//
//   node tools/web/measure.mjs [SITE] [--wire-only | --tour-only] [--plain]
//   (needs the npm packages of tests/web)
//
// --tour-only plays the tour alone (its frames and the memory after it), for runs side by side.
// The page runs the module built with WebAssembly SIMD where Chromium can (it can); --plain makes
// it run the plain one (?simd=0). A site of a build without the SIMD module is measured as it is.
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import zlib from 'node:zlib';
import { execFileSync } from 'node:child_process';
import { fileURLToPath } from 'node:url';
import { createRequire } from 'node:module';
import { serve } from './serve.mjs';
import { VIEW, browserArgs, openTour } from './tour_page.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const root = path.resolve(here, '../..');
const require = createRequire(path.join(root, 'tests/web/package.json'));
const puppeteer = require('puppeteer-core');
const site = path.resolve(process.argv.slice(2).find((a) => !a.startsWith('--')) || path.join(root, 'build-web/site'));

function gz(file) {
  return zlib.gzipSync(fs.readFileSync(file), { level: 9 }).length;
}
function walk(dir) {
  return fs.readdirSync(dir, { withFileTypes: true }).flatMap((e) =>
    e.isDirectory() ? walk(path.join(dir, e.name)) : [path.join(dir, e.name)]);
}
const kb = (n) => `${(n / 1024).toFixed(0)} KB`;
const mb2 = (n) => `${(n / 1000000).toFixed(2)} MB (${n} bytes)`;

const plain = process.argv.includes('--plain');
const extra = plain ? '&simd=0' : '';
const stems = ['bramble-tots', 'bramble-tots-simd'].filter((s) => fs.existsSync(path.join(site, s + '.wasm')));
for (const stem of stems) {
  const code = gz(path.join(site, stem + '.wasm')) + gz(path.join(site, stem + '.js'));
  console.log(`code: ${stem} wasm + js ${kb(code)} gzipped`);
}
const used = plain || stems.length < 2 ? 'bramble-tots' : 'bramble-tots-simd';
void walk;


// A first visit of a browser whose language is `lang`: every response's bytes on the wire
// (headers and compressed body, as the network carried them) until the game runs and the service
// worker has its offline copy, by file.
async function firstVisitOnTheWire(base, lang) {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'bt-measure-'));
  const b = await puppeteer.launch({ executablePath: '/usr/bin/chromium', headless: true,
    args: browserArgs(profile, [`--lang=${lang}`, `--accept-lang=${lang}`]), userDataDir: profile, defaultViewport: VIEW });
  const byFile = {};
  const follow = async (session) => {
    const names = {};
    session.on('Network.responseReceived', (e) => { names[e.requestId] = new URL(e.response.url).pathname.slice(1) || 'index.html'; });
    session.on('Network.loadingFinished', (e) => {
      const name = names[e.requestId] || '?';
      byFile[name] = (byFile[name] || 0) + e.encodedDataLength;
    });
    await session.send('Network.enable');
  };
  const page = await b.newPage();
  await follow(await page.createCDPSession());
  // The service worker's own fetches (its install) go on the wire too.
  b.on('targetcreated', async (t) => {
    if (t.type() === 'service_worker') await follow(await t.createCDPSession()).catch(() => {});
  });
  await page.goto(`${base}/?ads=off${extra}`);
  await page.waitForFunction(() => window.btStats && btStats.firstFrame > 0, { timeout: 60000 });
  const played = await page.evaluate(() => document.documentElement.lang);
  await page.waitForFunction(async () => {
    const reg = await navigator.serviceWorker.ready;
    const cache = await caches.open('bramble-tots-' + window.btVersion);
    const pack = Module.list.langs[document.documentElement.lang];
    return reg.active && navigator.serviceWorker.controller && Boolean(await cache.match(Module.list.pack)) &&
      (!pack || Boolean(await cache.match(pack.pack)));
  }, { timeout: 60000, polling: 200 });
  await b.close();
  fs.rmSync(profile, { recursive: true, force: true });
  return { played, byFile, total: Object.values(byFile).reduce((a, n) => a + n, 0) };
}

const tourOnly = process.argv.includes('--tour-only');
if (!tourOnly) {
  const wireServer = await serve({ root: site });
  const wireBase = `http://127.0.0.1:${wireServer.address().port}`;
  const facts = JSON.parse(fs.readFileSync(path.join(site, 'files.json'), 'utf8'));
  const raw = ['index.html', 'page.js', 'files.json', used + '.js', used + '.wasm', facts.pack]
    .reduce((n, f) => n + fs.statSync(path.join(site, f)).size, 0);
  console.log(`first visit uncompressed (page, code of ${used}, base pack): ${mb2(raw)}`);
  for (const lang of [...new Set(['en', ...Object.keys(facts.langs)])]) {
    const v = await firstVisitOnTheWire(wireBase, lang);
    const packs = Object.keys(v.byFile).filter((f) => f.endsWith('.pack')).sort();
    const modules = Object.keys(v.byFile).filter((f) => f.endsWith('.wasm')).sort();
    console.log(`first visit on the wire, a browser in ${lang} (plays ${v.played}): ${mb2(v.total)}; packs: ${packs.join(', ')}; code: ${modules.join(', ')}`);
    if (process.env.BT_MEASURE_FILES) console.log(JSON.stringify(v.byFile));
  }
  wireServer.close();
  if (process.argv.includes('--wire-only')) process.exit(0);
}

const { browser, base, profile, close } = await openTour(site, 'bt-measure-');

async function firstFrame(page, url) {
  await page.goto(url);
  await page.waitForFunction(() => window.btStats && btStats.firstFrame > 0, { timeout: 60000 });
  return page.evaluate(() => btStats.firstFrame);
}
// The browser itself starts on a blank page first, so its own start-up is not counted.
const page = await browser.newPage();
await page.goto('about:blank');
if (!tourOnly) {
  const first = await firstFrame(page, `${base}/?ads=off${extra}`);
  await page.waitForFunction(async () => {
    const reg = await navigator.serviceWorker.ready;
    const cache = await caches.open('bramble-tots-' + window.btVersion);
    return reg.active && navigator.serviceWorker.controller && Boolean(await cache.match(Module.list.pack));
  }, { timeout: 60000, polling: 200 });
  const seconds = [];
  for (let i = 0; i < 5; ++i) seconds.push(await firstFrame(page, `${base}/?ads=off${extra}`));
  seconds.sort((a, b) => a - b);
  console.log(`first drawn frame: first visit ${first.toFixed(0)} ms; second visit (cache) median of 5 ${seconds[2].toFixed(0)} ms (${seconds[0].toFixed(0)} to ${seconds[4].toFixed(0)})`);
}

// The tour in real time.
await page.goto(`${base}/?seed=7&ads=off&script=tour/tour.script${extra}`);
await page.waitForFunction(() => window.btStats && btStats.firstFrame > 0, { timeout: 60000 });
console.log(`the tour runs the ${await page.evaluate(() => window.btModule || 'plain')} module`);
const end = 108;  // seconds of the tour, just before it quits
await page.waitForFunction((t) => Module._bt_web_clock() >= t, { timeout: (end + 60) * 1000, polling: 1000 }, end);
const stats = await page.evaluate(() => ({ times: btStats.frameTimes, clocks: btStats.frameClocks, heap: HEAP8.length }));
const framesIn = (a, b) => stats.times.filter((_, i) => stats.clocks[i] >= a && stats.clocks[i] < b);
const sorted = framesIn(1, end).sort((a, b) => a - b);
const pct = (q) => sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))];
// The tour's celebrations: the puzzle's (from its last drop, 29.1 s) and the spelling's (60.5 s).
const puzzle = Math.max(...framesIn(29, 38));
const spelling = Math.max(...framesIn(60.5, 69));
console.log(`frames after the first second: ${sorted.length}, median ${pct(0.5).toFixed(2)} ms, 99th percentile ${pct(0.99).toFixed(2)} ms, longest ${sorted.at(-1).toFixed(2)} ms`);
console.log(`frames over 8 ms: ${sorted.filter((ms) => ms > 8).length}, over 16 ms: ${sorted.filter((ms) => ms > 16).length}`);
// The five longest, with the tour's clock at each, to tell which screen they open.
const longest = stats.times.map((ms, i) => [ms, stats.clocks[i]]).filter(([, t]) => t >= 1 && t < end)
  .sort((a, b) => b[0] - a[0]).slice(0, 5);
console.log(`longest frames: ${longest.map(([ms, t]) => `${ms.toFixed(1)} ms at ${t.toFixed(2)} s`).join(', ')}`);
console.log(`busiest celebration frame: puzzle ${puzzle.toFixed(2)} ms, spelling ${spelling.toFixed(2)} ms`);
// The exit popup's openings (its two whole-screen shades): inside the settings panel (the tap at
// 13.0 s, the popup at about 13.4 s), and by the back key at 16.0, 69.0 and 95.5 s.
const popups = [[13.3, 13.7], [15.95, 16.3], [68.95, 69.3], [95.45, 95.8]]
  .map(([a, b]) => `${Math.max(0, ...framesIn(a, b)).toFixed(1)} ms at ${a}`);
console.log(`exit popup openings, longest frame of each: ${popups.join(', ')}`);
// Second by second, to tell the frames that load the next pictures from the celebration's own.
for (const [name, a, b] of [['puzzle', 29, 38], ['spelling', 60, 69]]) {
  const row = [];
  for (let t = a; t < b; ++t) row.push(Math.max(0, ...framesIn(t, t + 1)).toFixed(1));
  console.log(`  ${name}, longest frame in each second from ${a} s: ${row.join(' ')}`);
}

const metrics = await page.metrics();
const cdp = await page.createCDPSession();
const { processInfo } = await cdp.send('SystemInfo.getProcessInfo').catch(() => ({ processInfo: [] }));
// The tab's processes of this browser (renderers, and the GPU process that runs its WebGL), by
// proportional set size, so memory they share is counted once.
const mem = {};
try {
  const out = execFileSync('ps', ['-eo', 'pid,args'], { encoding: 'utf8' });
  for (const line of out.split('\n')) {
    const m = line.trim().match(/^(\d+)\s+(.*)$/);
    if (!m || !m[2].includes(profile)) continue;
    const type = (m[2].match(/--type=([\w-]+)/) || [, 'browser'])[1];
    const pss = fs.readFileSync(`/proc/${m[1]}/smaps_rollup`, 'utf8').match(/^Pss:\s+(\d+)/m);
    if (!pss) continue;
    mem[type] = (mem[type] || 0) + Number(pss[1]) * 1024;
    // The page's own renderer is the largest of them (the others serve the browser itself).
    if (type === 'renderer') mem.tab = Math.max(mem.tab || 0, Number(pss[1]) * 1024);
  }
} catch {}
const mb = (n) => `${((n || 0) / 1048576).toFixed(0)} MB`;
console.log(`memory after the tour: wasm heap ${mb(stats.heap)}, JS heap ${mb(metrics.JSHeapUsedSize)}; ` +
  `proportional set size: the tab's renderer ${mb(mem.tab)} (all renderers ${mb(mem.renderer)}), ` +
  `GPU process ${mb(mem['gpu-process'])}, browser ${mb(mem.browser)}`);
void processInfo;

await close();
