// The service worker: keeps the game offline.
//
// On install it caches this build's page, code and base pack, and the language packs an earlier
// build had cached (the languages this device has played), under this build's version; every
// other language pack is cached the first time the page fetches it. Files are served from that
// cache first, so a device plays offline every language it has played.
//
// Of the game's two modules it keeps only the one the page runs: the page registers the worker
// as sw.js?module=simd or ?module=plain. A worker fetched without one (the update of a worker an
// older page registered) asks the browser itself, as the page does. A page that changes module
// registers the worker again under its new address; that worker drops the other module's files.
//
// A new build installs into a cache of its own beside the running one, then takes over at once
// (skipWaiting, clients.claim) and drops the old cache: the next start of the page plays it. A
// page that is already running has all it needs in memory but language packs, whose names carry
// their digest, so a page never takes a pack of another build for its own.
const SITE = @SITE@;
const CACHE = 'bramble-tots-' + SITE.version;
const PACK = /(?:^|\/)lang-([a-z]{2,3})-[0-9a-f]+\.pack$/;
// The smallest module with a SIMD instruction (a function giving i8x16.splat of 0); page.js
// asks the same.
const SIMD_PROBE = new Uint8Array([0, 97, 115, 109, 1, 0, 0, 0, 1, 5, 1, 96, 0, 1, 123, 3, 2, 1,
  0, 10, 8, 1, 6, 0, 65, 0, 253, 15, 11]);
function moduleOf(asked) {
  if (asked === 'plain' || asked === 'simd') return asked;
  try {
    return typeof WebAssembly === 'object' && WebAssembly.validate(SIMD_PROBE) ? 'simd' : 'plain';
  } catch (e) {
    return 'plain';
  }
}
const MODULE = moduleOf(new URL(self.location.href).searchParams.get('module'));

// A response worth keeping: a whole file (a pack as long as the list says).
async function whole(name, response) {
  if (!response.ok) throw new Error(`${name}: HTTP ${response.status}`);
  const size = SITE.sizes[name];
  if (size !== undefined) {
    const bytes = (await response.clone().arrayBuffer()).byteLength;
    if (bytes !== size) throw new Error(`${name}: ${bytes} of ${size} bytes`);
  }
  return response;
}

async function fetchWhole(name) {
  return whole(name, await fetch(new Request(name, { cache: 'no-cache' })));
}

self.addEventListener('install', (event) => {
  event.waitUntil((async () => {
    const cache = await caches.open(CACHE);
    const played = new Set();
    for (const name of await caches.keys()) {
      if (!name.startsWith('bramble-tots-') || name === CACHE) continue;
      for (const request of await (await caches.open(name)).keys()) {
        const m = new URL(request.url).pathname.match(PACK);
        if (m) played.add(m[1]);
      }
    }
    const names = [...SITE.core, ...SITE.modules[MODULE]];
    for (const code of played) if (SITE.langs[code]) names.push(SITE.langs[code]);
    // All or nothing: a build that cannot be cached whole leaves the running one in place.
    const responses = await Promise.all(names.map(async (name) => [name, await fetchWhole(name)]));
    for (const [name, response] of responses) await cache.put(name, response);
    await self.skipWaiting();
  })());
});

self.addEventListener('activate', (event) => {
  event.waitUntil((async () => {
    for (const name of await caches.keys())
      if (name.startsWith('bramble-tots-') && name !== CACHE) await caches.delete(name);
    // A worker of this build for the other module had put its files here.
    const cache = await caches.open(CACHE);
    for (const [kind, files] of Object.entries(SITE.modules))
      if (kind !== MODULE) for (const name of files) await cache.delete(name);
    await self.clients.claim();
  })());
});

self.addEventListener('fetch', (event) => {
  const request = event.request;
  const url = new URL(request.url);
  if (request.method !== 'GET' || url.origin !== self.location.origin) return;
  event.respondWith((async () => {
    const cache = await caches.open(CACHE);
    // The page is kept once, as "./": a visit to index.html is the same page.
    const page = request.mode === 'navigate' && /\/(?:index\.html)?$/.test(url.pathname);
    const hit = await cache.match(page ? new URL('./', self.location.href).href : request,
      { ignoreSearch: request.mode === 'navigate' });
    if (hit) return hit;
    const response = await fetch(request);
    // A language pack of this build is kept the first time it is played.
    const name = url.pathname.substring(url.pathname.lastIndexOf('/') + 1);
    if (PACK.test(url.pathname) && Object.values(SITE.langs).includes(name)) {
      try {
        await cache.put(name, await whole(name, response.clone()));
      } catch (e) {
        console.warn(`bramble-tots: ${e.message}; not kept offline`);
      }
    }
    return response;
  })());
});
