// Writes FILE.br (brotli at its best, with node's zlib) beside the site's files that shrink: the
// code (both modules), the packs, the page, its script, the file list, the manifest and the
// service worker. tools/web/serve.mjs sends them to a browser that takes brotli; compressing
// them once here keeps the server's first answer quick.
//
//   node tools/web/precompress.mjs SITE
import fs from 'node:fs';
import path from 'node:path';
import zlib from 'node:zlib';
import { promisify } from 'node:util';

const site = process.argv[2];
const brotli = promisify(zlib.brotliCompress);
const names = fs.readdirSync(site).filter((n) => /\.(wasm|pack|js|html|json|webmanifest)$/.test(n));
await Promise.all(names.map(async (name) => {
  const data = fs.readFileSync(path.join(site, name));
  const packed = await brotli(data, { params: {
    [zlib.constants.BROTLI_PARAM_QUALITY]: zlib.constants.BROTLI_MAX_QUALITY,
    [zlib.constants.BROTLI_PARAM_LGWIN]: 24,
    [zlib.constants.BROTLI_PARAM_SIZE_HINT]: data.length,
  } });
  fs.writeFileSync(path.join(site, name + '.br'), packed);
}));
