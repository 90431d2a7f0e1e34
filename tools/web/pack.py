"""Packs the site's assets/ and fonts/ into one file the page downloads, assets.pack, and writes
files.json (the build's version and where each file lies in the pack) and sw.js (the service
worker, stamped with the version). The version is a digest of everything the page downloads.

    pack.py SITE SW_TEMPLATE
"""
import hashlib
import json
import sys
from pathlib import Path

site, template = Path(sys.argv[1]), Path(sys.argv[2])
names = sorted(str(p.relative_to(site)) for d in ("assets", "fonts")
               for p in (site / d).rglob("*") if p.is_file())
entries, offset = [], 0
with open(site / "assets.pack", "wb") as pack:
    for name in names:
        data = (site / name).read_bytes()
        pack.write(data)
        entries.append({"name": name, "offset": offset, "size": len(data)})
        offset += len(data)

digest = hashlib.sha256()
for name in ("index.html", "page.js", "bramble-tots.js", "bramble-tots.wasm",
             "manifest.webmanifest", "icon-192.png", "icon-512.png", "assets.pack"):
    digest.update(name.encode() + b"\0" + (site / name).read_bytes())
version = digest.hexdigest()[:12]
listing = {"version": version, "pack": "assets.pack", "size": offset, "files": entries}
(site / "files.json").write_text(json.dumps(listing, separators=(",", ":")))
(site / "sw.js").write_text(template.read_text().replace("@VERSION@", version))
print(version)
