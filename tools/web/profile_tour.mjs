// Where the browser's longest frames go: plays the tour (as tools/web/measure.mjs does, in real
// time in headless Chromium from 127.0.0.1) under the DevTools protocol's sampling profiler, cuts
// the samples into frames (each run of samples inside the page's frame callback is one frame) and
// prints, for the longest frames, the functions they spent their time in (self time, and time
// inside each function with what it calls). Names need a module built with
// `tools/web/build.sh --profiling-funcs`.
//
//   node tools/web/profile_tour.mjs [SITE] [--frames N] [--from S --to S] [--out FILE.cpuprofile]
//                                   [--plain]
//   node tools/web/profile_tour.mjs --in FILE.cpuprofile [--frames N] [--from S --to S]
//
// SITE defaults to build-web-profiling/site; --frames (default 10) is how many of the longest
// frames are looked at; --from/--to keep only frames of that stretch of the tour (its clock, in
// seconds); --out keeps the whole profile for the DevTools' Performance panel (and the page's
// frame times beside it, FILE.frames.json), which --in reads again instead of playing the tour.
// The page runs the module built with WebAssembly SIMD; --plain runs the plain one (?simd=0).
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { openTour } from './tour_page.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const root = path.resolve(here, '../..');

const argv = process.argv.slice(2);
const option = (name, fallback) => {
  const i = argv.indexOf(name);
  return i >= 0 && i + 1 < argv.length ? argv[i + 1] : fallback;
};
const valued = new Set(['--frames', '--from', '--to', '--out', '--in']);
const site = path.resolve(argv.find((a, i) => !a.startsWith('--') && !valued.has(argv[i - 1])) ||
  path.join(root, 'build-web-profiling/site'));
const frameCount = Number(option('--frames', '10'));
const from = Number(option('--from', '1'));
const to = Number(option('--to', '108'));
const out = option('--out', '');
const saved = option('--in', '');
const end = 108;  // seconds of the tour, just before it quits

async function playTour() {
  const { browser, base, close } = await openTour(site, 'bt-profile-');

  const page = await browser.newPage();
  const cdp = await page.createCDPSession();
  await cdp.send('Profiler.enable');
  await cdp.send('Profiler.setSamplingInterval', { interval: 100 });  // microseconds
  // Each display frame's callbacks, timed on the page's clock, to find the profile's frames again.
  await page.evaluateOnNewDocument(() => {
    const ask = window.requestAnimationFrame.bind(window);
    window.btFrameSpans = [];
    window.requestAnimationFrame = (callback) => ask((time) => {
      const start = performance.now();
      callback(time);
      if (window.Module && Module._bt_web_clock && btFrameSpans.length < 300000)
        btFrameSpans.push([start, performance.now(), Module._bt_web_clock()]);
    });
  });
  await page.goto('about:blank');
  await cdp.send('Profiler.start');
  await page.goto(`${base}/?seed=7&ads=off&script=tour/tour.script${argv.includes('--plain') ? '&simd=0' : ''}`);
  await page.waitForFunction(() => window.btStats && btStats.firstFrame > 0, { timeout: 60000 });
  await page.waitForFunction((t) => Module._bt_web_clock() >= t, { timeout: (end + 60) * 1000, polling: 1000 }, end);
  const { profile: cpu } = await cdp.send('Profiler.stop');
  const stats = await page.evaluate(() => ({ spans: btFrameSpans }));
  await close();
  if (out) {
    fs.writeFileSync(out, JSON.stringify(cpu));
    fs.writeFileSync(`${out}.frames.json`, JSON.stringify(stats));
  }
  return { cpu, stats };
}
const { cpu, stats } = saved
  ? { cpu: JSON.parse(fs.readFileSync(saved, 'utf8')), stats: JSON.parse(fs.readFileSync(`${saved}.frames.json`, 'utf8')) }
  : await playTour();

// [SECTION] Samples into frames
const byId = new Map(cpu.nodes.map((n) => [n.id, n]));
const parent = new Map();
for (const n of cpu.nodes) for (const c of n.children || []) parent.set(c, n.id);
const nameOf = (n) => n.callFrame.functionName || `(anonymous ${path.basename(n.callFrame.url || '')})`;
const stackCache = new Map();
function stackOf(id) {  // names from the outermost call in
  if (stackCache.has(id)) return stackCache.get(id);
  const names = [];
  for (let at = id; at !== undefined; at = parent.get(at)) names.push(nameOf(byId.get(at)));
  names.reverse();
  stackCache.set(id, names);
  return names;
}
// The page's frame callback, as emscripten's main loop runs it.
const inFrame = (names) => names.includes('runIter');

const frames = [];
let current = null;
let t = cpu.startTime;
for (let i = 0; i < cpu.samples.length; ++i) {
  t += cpu.timeDeltas[i];
  const names = stackOf(cpu.samples[i]);
  if (inFrame(names)) {
    if (!current) current = { start: t, samples: [] };
    current.samples.push({ names, dt: cpu.timeDeltas[i + 1] ?? 0 });
    current.end = t;
  } else if (current) {
    frames.push(current);
    current = null;
  }
}
if (current) frames.push(current);

// The page's spans give each profiled frame its tour clock. The two clocks differ by a constant:
// the longest frame of each is the same frame; then each profiled frame is the page's span that
// holds its middle.
const spans = stats.spans;
const longestSpan = spans.reduce((a, s) => (s[1] - s[0] > a[1] - a[0] ? s : a), spans[0]);
const longestFrame = frames.reduce((a, f) => (f.end - f.start > a.end - a.start ? f : a), frames[0]);
const shift = longestFrame.start / 1000 - longestSpan[0];  // profile ms minus page ms
let at = 0;
for (const f of frames) {
  const middle = (f.start + f.end) / 2000 - shift;
  while (at + 1 < spans.length && spans[at][1] < middle) ++at;
  const s = spans[at];
  f.clock = s && s[0] <= middle + 1 && middle - 1 <= s[1] ? s[2] : -1;
  f.pageMs = s ? s[1] - s[0] : 0;
}
const span = (f) => f.samples.reduce((a, s) => a + s.dt, 0) / 1000;
const chosen = frames.filter((f) => f.clock >= from && f.clock < to).sort((a, b) => span(b) - span(a)).slice(0, frameCount);

// [SECTION] Report
function tally(list) {
  const self = new Map(), total = new Map();
  let all = 0;
  for (const f of list)
    for (const s of f.samples) {
      all += s.dt;
      const last = s.names.at(-1);
      self.set(last, (self.get(last) || 0) + s.dt);
      for (const name of new Set(s.names.slice(s.names.indexOf('runIter') + 1)))
        total.set(name, (total.get(name) || 0) + s.dt);
    }
  const top = (m, n) => [...m].sort((a, b) => b[1] - a[1]).slice(0, n)
    .map(([name, us]) => `    ${(us / 1000).toFixed(2).padStart(7)} ms ${(100 * us / all).toFixed(0).padStart(3)} %  ${name}`);
  return { all, self: top(self, 15), total: top(total, 25) };
}
console.log(`profiled frames: ${frames.length} (the page timed ${spans.length})`);
console.log(`the ${chosen.length} longest in ${from} to ${to} s of the tour (profiled ms / the page's own ms, at the tour's clock):`);
console.log('  ' + chosen.map((f) => `${span(f).toFixed(1)}/${f.pageMs.toFixed(1)} ms at ${f.clock.toFixed(2)} s`).join(', '));
const sum = tally(chosen);
console.log(`all of them, ${(sum.all / 1000).toFixed(1)} ms of samples; self time:`);
console.log(sum.self.join('\n'));
console.log('inside each function (with what it calls):');
console.log(sum.total.join('\n'));
for (const f of chosen.slice(0, 3)) {
  const one = tally([f]);
  console.log(`the frame at ${f.clock.toFixed(2)} s (${span(f).toFixed(1)} ms), inside each function:`);
  console.log(one.total.slice(0, 15).join('\n'));
}
