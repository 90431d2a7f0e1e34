// The service worker: keeps the game offline.
//
// On install it caches this build's page, code and base pack, and the language packs an earlier
// build had cached (the languages this device has played), under this build's version; every
// other language pack is cached the first time the page fetches it. Files are served from that
// cache first, so a device plays offline every language it has played.
//
// A new build installs into a cache of its own beside the running one, then takes over at once
// (skipWaiting, clients.claim) and drops the old cache: the next start of the page plays it. A
// page that is already running has all it needs in memory but language packs, whose names carry
// their digest, so a page never takes a pack of another build for its own.
const SITE = @SITE@;
const CACHE = 'bramble-tots-' + SITE.version;
const PACK = /(?:^|\/)lang-([a-z]{2,3})-[0-9a-f]+\.pack$/;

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
    const names = [...SITE.core];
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
    await self.clients.claim();
  })());
});

self.addEventListener('fetch', (event) => {
  const request = event.request;
  const url = new URL(request.url);
  if (request.method !== 'GET' || url.origin !== self.location.origin) return;
  event.respondWith((async () => {
    const cache = await caches.open(CACHE);
    const hit = await cache.match(request, { ignoreSearch: request.mode === 'navigate' });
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
