// The tour as the browser measurements play it (tools/web/measure.mjs, profile_tour.mjs): the
// site served from 127.0.0.1 with tools/tour/tour.script under /tour/, its shots and dumps left
// out (they are for the headless runs), and a headless Chromium with a fresh profile and the
// phone-sized touch view the measurements use (its folder is `profile`). `close()` ends both and
// removes their folders.
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { createRequire } from 'node:module';
import { serve } from './serve.mjs';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const require = createRequire(path.join(root, 'tests/web/package.json'));
const puppeteer = require('puppeteer-core');

export const VIEW = { width: 384, height: 512, deviceScaleFactor: 2, isMobile: true, hasTouch: true };

// Chromium's arguments for a measurement in the profile folder `profile`, with `extra` ones.
export function browserArgs(profile, extra = []) {
  const args = ['--headless', '--disable-gpu', '--no-first-run', '--disable-background-networking',
    '--disable-component-update', '--disable-sync', `--user-data-dir=${profile}`,
    '--autoplay-policy=no-user-gesture-required', ...extra];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  return args;
}

export async function openTour(site, profilePrefix) {
  const tourDir = fs.mkdtempSync(path.join(os.tmpdir(), 'bt-tour-'));
  fs.writeFileSync(path.join(tourDir, 'tour.script'), fs.readFileSync(path.join(root, 'tools/tour/tour.script'), 'utf8')
    .split('\n').filter((l) => !/^at \S+ (shot|dump) /.test(l)).join('\n'));
  const server = await serve({ root: site, mounts: { '/tour/': tourDir } });
  const base = `http://127.0.0.1:${server.address().port}`;
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), profilePrefix));
  const browser = await puppeteer.launch({ executablePath: '/usr/bin/chromium', headless: true,
    args: browserArgs(profile), userDataDir: profile, defaultViewport: VIEW });
  async function close() {
    await browser.close();
    server.close();
    fs.rmSync(profile, { recursive: true, force: true });
    fs.rmSync(tourDir, { recursive: true, force: true });
  }
  return { browser, base, profile, close };
}
