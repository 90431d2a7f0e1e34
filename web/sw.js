// The service worker: on install, caches the page, the game and the pack of every asset under
// this build's version; serves from that cache first, so a second visit works with no network. A new
// build installs into a cache of its own and removes the old one once it takes over, so a page
// never mixes files of two builds.
const VERSION = '@VERSION@';
const CACHE = 'bramble-tots-' + VERSION;
const CORE = ['./', 'index.html', 'page.js', 'bramble-tots.js', 'bramble-tots.wasm',
  'manifest.webmanifest', 'icon-192.png', 'icon-512.png', 'files.json', 'assets.pack'];

self.addEventListener('install', (event) => {
  event.waitUntil((async () => {
    const cache = await caches.open(CACHE);
    await cache.addAll(CORE);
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
  if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) return;
  event.respondWith((async () => {
    const cache = await caches.open(CACHE);
    const hit = await cache.match(request, { ignoreSearch: request.mode === 'navigate' });
    if (hit) return hit;
    return fetch(request);
  })());
});
