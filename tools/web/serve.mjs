// Serves the browser build's site on 127.0.0.1 with node's own http module, compressed for a
// browser that takes it: brotli where the build left FILE.br beside a file (no older than it:
// tools/web/precompress.mjs), else gzip (compressed once per file version, with node's zlib,
// and kept).
//
//   node tools/web/serve.mjs [--port N] [SITE]    (SITE defaults to build-web/site; port 8080)
//
// As a module, serve({ root, port, mounts, hide }) starts a server for tests: `mounts` maps an
// address prefix to another folder, `hide` is a set of addresses answered with 404 as if the
// file were missing on the server.
import http from 'node:http';
import fs from 'node:fs';
import path from 'node:path';
import zlib from 'node:zlib';
import { fileURLToPath } from 'node:url';

const TYPES = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript; charset=utf-8',
  '.mjs': 'text/javascript; charset=utf-8', '.json': 'application/json',
  '.webmanifest': 'application/manifest+json', '.wasm': 'application/wasm',
  '.png': 'image/png', '.jpg': 'image/jpeg', '.mp3': 'audio/mpeg', '.wav': 'audio/wav',
  '.plist': 'application/xml', '.ttf': 'font/ttf', '.txt': 'text/plain; charset=utf-8',
  '.script': 'text/plain; charset=utf-8',
};

// What is worth compressing (pictures and sounds in a pack still shrink a little; a PNG or an
// MP3 on its own does not).
const COMPRESSED = new Set(['.html', '.js', '.mjs', '.json', '.webmanifest', '.wasm', '.pack',
  '.plist', '.txt', '.script']);
const MAX_KEPT = 64 << 20;  // bytes of gzipped files kept in memory, the newest first

// Gzipped files, by path: { key (size and time of the file), bytes }.
const gzipped = new Map();
let keptBytes = 0;

function gzipOf(file, st, done) {
  const key = `${st.size}-${st.mtimeMs}`;
  const hit = gzipped.get(file);
  if (hit && hit.key === key) return done(null, hit.bytes);
  fs.readFile(file, (err, data) => {
    if (err) return done(err);
    zlib.gzip(data, { level: 9 }, (zerr, bytes) => {
      if (zerr) return done(zerr);
      if (hit) keptBytes -= hit.bytes.length;
      gzipped.delete(file);
      gzipped.set(file, { key, bytes });
      keptBytes += bytes.length;
      for (const [name, old] of gzipped) {
        if (keptBytes <= MAX_KEPT) break;
        gzipped.delete(name);
        keptBytes -= old.bytes.length;
      }
      done(null, bytes);
    });
  });
}

// Whether the request's Accept-Encoding takes `coding` ("gzip", "br;q=0.8", not "gzip;q=0").
function takes(req, coding) {
  return String(req.headers['accept-encoding'] || '').split(',').some((item) => {
    const [name, ...params] = item.trim().toLowerCase().split(';').map((p) => p.trim());
    if (name !== coding) return false;
    const q = params.find((p) => p.startsWith('q='));
    return !q || Number(q.slice(2)) > 0;
  });
}

export function serve({ root, port = 0, mounts = {}, hide = new Set() }) {
  const server = http.createServer((req, res) => {
    let address;
    try {
      address = decodeURIComponent(new URL(req.url, 'http://127.0.0.1').pathname);
    } catch {
      res.writeHead(400).end();
      return;
    }
    if (address.endsWith('/')) address += 'index.html';
    let base = root;
    let rest = address;
    for (const [prefix, dir] of Object.entries(mounts)) {
      if (address.startsWith(prefix)) {
        base = dir;
        rest = '/' + address.slice(prefix.length);
        break;
      }
    }
    const file = path.join(base, path.normalize(rest));
    if (!file.startsWith(path.resolve(base) + path.sep) || hide.has(address)) {
      res.writeHead(404, { 'Content-Type': 'text/plain' }).end('not found');
      return;
    }
    fs.stat(file, (err, st) => {
      if (err || !st.isFile()) {
        res.writeHead(404, { 'Content-Type': 'text/plain' }).end('not found');
        return;
      }
      // The browser asks again each time (no-cache) and gets a 304 while the file is the same, so
      // the service worker's copy of what the page just loaded costs no second download.
      let br = null;
      if (takes(req, 'br')) {
        try {
          const b = fs.statSync(file + '.br');
          if (b.isFile() && b.mtimeMs >= st.mtimeMs) br = b;
        } catch {}
      }
      const gzip = !br && COMPRESSED.has(path.extname(file)) && takes(req, 'gzip');
      const etag = `"${st.size.toString(16)}-${Math.floor(st.mtimeMs).toString(16)}${br ? '-br' : gzip ? '-gz' : ''}"`;
      const headers = { ETag: etag, 'Cache-Control': 'no-cache', Vary: 'Accept-Encoding' };
      if (req.headers['if-none-match'] === etag) {
        res.writeHead(304, headers).end();
        return;
      }
      const type = TYPES[path.extname(file)] || 'application/octet-stream';
      if (br) {
        res.writeHead(200, { ...headers, 'Content-Type': type, 'Content-Encoding': 'br', 'Content-Length': br.size });
        if (req.method === 'HEAD') res.end();
        else fs.createReadStream(file + '.br').pipe(res);
        return;
      }
      if (!gzip) {
        res.writeHead(200, { ...headers, 'Content-Type': type, 'Content-Length': st.size });
        if (req.method === 'HEAD') res.end();
        else fs.createReadStream(file).pipe(res);
        return;
      }
      gzipOf(file, st, (gzErr, bytes) => {
        if (gzErr) {
          res.writeHead(500, { 'Content-Type': 'text/plain' }).end('cannot read the file');
          return;
        }
        res.writeHead(200, { ...headers, 'Content-Type': type, 'Content-Encoding': 'gzip',
          'Content-Length': bytes.length });
        res.end(req.method === 'HEAD' ? undefined : bytes);
      });
    });
  });
  return new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(port, '127.0.0.1', () => resolve(server));
  });
}

if (process.argv[1] === fileURLToPath(import.meta.url)) {
  const args = process.argv.slice(2);
  let port = 8080;
  let root = path.join(path.dirname(fileURLToPath(import.meta.url)), '../../build-web/site');
  for (let i = 0; i < args.length; ++i) {
    if (args[i] === '--port') {
      port = Number(args[++i]);
      if (!Number.isInteger(port) || port < 0 || port > 65535) {
        console.error('serve: --port needs a number from 0 to 65535');
        process.exit(2);
      }
    } else {
      root = args[i];
    }
  }
  if (!fs.existsSync(path.join(root, 'index.html'))) {
    console.error(`serve: no site in ${root} (build it with ./play.sh --web)`);
    process.exit(2);
  }
  serve({ root: path.resolve(root), port }).then((server) => {
    console.log(`Bramble Tots is served at http://127.0.0.1:${server.address().port}/ (Ctrl-C stops)`);
  }, (e) => {
    console.error(`serve: cannot listen on 127.0.0.1:${port} (${e.message})`);
    process.exit(1);
  });
}
