"""Packs the site's assets/ and fonts/ into the files the page downloads, and writes what tells
the page and the service worker about them, all stamped with the build's version (a digest of
everything the page downloads):

- the base pack: every file of assets/ and fonts/ but the language packs' own, plus each
  language pack's Texts.plist (the corner names every language in itself);
- one pack per folder of assets/lang/ (the rest of that folder), fetched only when the game
  plays in that language; and an English one: the base pack's pictures and sounds that every
  language pack has its own of (the names, the words), which only English needs. Each pack's name carries a digest of its bytes, so a page never
  takes a pack of another build for its own;
- files.json: the version, the two modules of the game's code (the plain one and the one built
  with WebAssembly SIMD: the page loads one of them), and where each file lies in each pack;
- in index.html (its script "bt-site"): the languages of the site and the page's own messages
  in each (the page.* texts of every Texts.plist), there before anything else loads, so that
  even "no WebAssembly" is said in the page's language;
- sw.js: the service worker (from SW_TEMPLATE), stamped with the version and the files (it keeps
  only the module the page runs).

    pack.py SITE SW_TEMPLATE
"""
import hashlib
import json
import plistlib
import re
import sys
from pathlib import Path

site, template = Path(sys.argv[1]), Path(sys.argv[2])
TEXTS = "Texts.plist"
CODE = re.compile(r"^[a-z]{2,3}$")
# What the page loads before the packs; the service worker keeps them with the packs, and the
# files of the one module the page runs. The page itself ("index.html") is kept once, as "./".
CORE = ["./", "page.js", "manifest.webmanifest", "icon-192.png", "icon-512.png",
        "files.json"]
MODULES = {"plain": "bramble-tots", "simd": "bramble-tots-simd"}
MODULE_FILES = {kind: [stem + ".js", stem + ".wasm"] for kind, stem in MODULES.items()}


def files_under(folder):
    return sorted(p for p in folder.rglob("*") if p.is_file())


def name_of(path):
    return path.relative_to(site).as_posix()


def write_pack(stem, paths):
    """Writes the pack of `paths` as STEM-DIGEST.pack; returns its entry for files.json.

    The files follow each other in the pack in the order of the entry's list, so the list gives
    each one's size alone: its place is the sum of the sizes before it."""
    blobs = [(name_of(p), p.read_bytes()) for p in paths]
    digest = hashlib.sha256()
    entries, offset = [], 0
    for name, data in blobs:
        digest.update(name.encode() + b"\0" + len(data).to_bytes(8, "little") + data)
        entries.append({"name": name, "size": len(data)})
        offset += len(data)
    pack = f"{stem}-{digest.hexdigest()[:12]}.pack"
    for old in site.glob(f"{stem}-*.pack"):
        old.unlink()
    with open(site / pack, "wb") as out:
        for _, data in blobs:
            out.write(data)
    return {"pack": pack, "size": offset, "files": entries}


def page_texts(plist):
    """The page.* texts of one Texts.plist ({} when it is missing or unreadable)."""
    try:
        with open(plist, "rb") as f:
            texts = plistlib.load(f)
    except (OSError, plistlib.InvalidFileException, ValueError) as e:
        if plist.exists():
            print(f"pack: {plist} cannot be read ({e}); the page says its messages in English",
                  file=sys.stderr)
        return {}
    if not isinstance(texts, dict):
        return {}
    return {k: v for k, v in sorted(texts.items())
            if isinstance(k, str) and k.startswith("page.") and isinstance(v, str)}


assets = site / "assets"
lang_root = assets / "lang"
codes = sorted(d.name for d in lang_root.iterdir()
               if d.is_dir() and CODE.match(d.name)) if lang_root.is_dir() else []

# [SECTION] The packs
own_files = {c: [p for p in files_under(lang_root / c) if p.name != TEXTS] for c in codes}
base_files = [p for p in files_under(assets) if lang_root not in p.parents]
# Pictures and sounds only: a data or texts file of the base is every pack's fallback.
every_pack_has = set.intersection(*[{p.name for p in own_files[c]} for c in codes]) if codes else set()
english = [p for p in base_files if p.parent == assets and p.suffix in (".png", ".mp3") and
           p.name in every_pack_has]
base_files = [p for p in base_files if p not in english]
base_files += [lang_root / c / TEXTS for c in codes if (lang_root / c / TEXTS).is_file()]
base_files += files_under(site / "fonts")
base = write_pack("assets", sorted(base_files, key=name_of))
langs = {}
if english:
    langs["en"] = write_pack("lang-en", english)
for code in codes:
    langs[code] = write_pack("lang-" + code, own_files[code])

# [SECTION] The page's languages and texts
texts = {"en": page_texts(assets / TEXTS)}
for code in codes:
    texts[code] = page_texts(lang_root / code / TEXTS)
facts = json.dumps({"langs": ["en"] + codes, "texts": texts}, ensure_ascii=False,
                   separators=(",", ":"), sort_keys=True).replace("</", "<\\/")
index = site / "index.html"
page, count = re.subn(r'(<script id="bt-site">)(.*?)(</script>)',
                      lambda m: m.group(1) + "window.btSite = " + facts + ";" + m.group(3),
                      index.read_text(encoding="utf-8"), count=1, flags=re.S)
if count != 1:
    sys.exit(f"pack: {index} has no <script id=\"bt-site\"> to hold the site's languages")
index.write_text(page, encoding="utf-8")

# [SECTION] The version, the file list and the service worker
digest = hashlib.sha256()
for name in ["index.html"] + [n for n in CORE if n not in ("./", "files.json")] + \
        [f for kind in sorted(MODULE_FILES) for f in MODULE_FILES[kind]] + \
        [base["pack"]] + [langs[c]["pack"] for c in sorted(langs)]:
    digest.update(name.encode() + b"\0" + (site / name).read_bytes())
version = digest.hexdigest()[:12]
listing = {"version": version, "modules": MODULES, **base, "langs": langs}
(site / "files.json").write_text(json.dumps(listing, separators=(",", ":")))
worker = {"version": version, "core": CORE + [base["pack"]], "modules": MODULE_FILES,
          "langs": {c: langs[c]["pack"] for c in langs},
          "sizes": {p["pack"]: p["size"] for p in [base] + list(langs.values())}}
(site / "sw.js").write_text(template.read_text().replace(
    "@SITE@", json.dumps(worker, separators=(",", ":"), sort_keys=True)))
print(version)
