#!/usr/bin/env bash
# Parity of the browser build with the desktop build: the web build, run under node on the tour
# with the same seed, must give a trace and scene dumps byte-identical to the native build's,
# and screenshots within a small tolerance (both decode pictures with libpng, but SDL blends with
# other code in each, which may differ by a few levels in a channel). The site's second module,
# built with WebAssembly SIMD (its own blends in place of SDL's), must give the plain module's
# trace, dumps and screenshots byte for byte.
#
#   tests/web/parity.sh NATIVE_BINARY SITE_DIR
set -euo pipefail
cd "$(dirname "$0")/../.."
native="${1:-build/app/bramble-tots}"
site="${2:-build-web/site}"
out=out/parity
rm -rf "$out"
mkdir -p "$out/native" "$out/web" "$out/web-simd"
run=(--headless --script tools/tour/tour.script --seed 7)

SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy "$native" "${run[@]}" \
  --trace "$out/native/trace.jsonl" --shots "$out/native" --store "$out/native/store"
# /host is this folder inside the web build's file system under node.
node "$site/bramble-tots.js" --headless --script /host/tools/tour/tour.script --seed 7 \
  --trace "/host/$out/web/trace.jsonl" --shots "/host/$out/web" --store "/host/$out/web/store"
node "$site/bramble-tots-simd.js" --headless --script /host/tools/tour/tour.script --seed 7 \
  --trace "/host/$out/web-simd/trace.jsonl" --shots "/host/$out/web-simd" \
  --store "/host/$out/web-simd/store"

failed=0
same() {
  if cmp -s "$out/native/$1" "$out/web/$1"; then
    echo "parity: $1 identical"
  else
    echo "parity: $1 DIFFERS"
    diff <(head -c 100000 "$out/native/$1") <(head -c 100000 "$out/web/$1") | head -5 || true
    failed=1
  fi
}
same trace.jsonl
dumps=0
for f in "$out"/native/*.json; do
  same "$(basename "$f")"
  dumps=$((dumps + 1))
done
[[ $dumps -gt 0 ]] || { echo "parity: the tour wrote no scene dumps"; failed=1; }
simd_files=0
for f in "$out"/web/*.png "$out"/web/*.json "$out"/web/trace.jsonl; do
  if ! cmp -s "$f" "$out/web-simd/$(basename "$f")"; then
    echo "parity: $(basename "$f") DIFFERS between the plain and the SIMD module"
    failed=1
  fi
  simd_files=$((simd_files + 1))
done
echo "parity: the SIMD module gives the plain module's $simd_files files byte for byte"

/usr/bin/python3 - "$out" <<'PY' || failed=1
import sys
from pathlib import Path
from PIL import Image, ImageChops

# Each channel within 16 levels, and on average within 2 (a translucent dimming over the whole
# screen rounds one level apart in every pixel).
MAX_LEVELS, MAX_MEAN = 16, 2.0
out = Path(sys.argv[1])
bad = 0
shots = sorted((out / "native").glob("*.png"))
for native in shots:
    web = out / "web" / native.name
    if not web.exists():
        print(f"parity: {native.name} missing from the web run")
        bad += 1
        continue
    a, b = Image.open(native).convert("RGBA"), Image.open(web).convert("RGBA")
    if a.size != b.size:
        print(f"parity: {native.name} is {b.size} in the web run, {a.size} natively")
        bad += 1
        continue
    diff = ImageChops.difference(a, b)
    worst = max(hi for lo, hi in diff.getextrema())
    hist = diff.histogram()
    total = sum(i % 256 * n for i, n in enumerate(hist))
    mean = total / (a.size[0] * a.size[1] * 4)
    ok = worst <= MAX_LEVELS and mean <= MAX_MEAN
    print(f"parity: {native.name} {'within' if ok else 'OUTSIDE'} tolerance "
          f"(largest difference {worst}, mean {mean:.3f})")
    bad += not ok
if not shots:
    print("parity: the tour took no screenshots")
    bad += 1
sys.exit(1 if bad else 0)
PY
if [[ $failed -ne 0 ]]; then
  echo "parity: FAILED (outputs in $out)"
  exit 1
fi
echo "parity: the web build matches the desktop build"
