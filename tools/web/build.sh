#!/usr/bin/env bash
# Builds the browser version into build-web/ (the plain module) and build-web-simd/ (the module
# for browsers with WebAssembly SIMD, which the page picks where the browser can run it), both at
# once, and lays out the site in build-web/site/: the page, both modules, one pack of every asset
# and the bundled fonts, the file list, the manifest and the service worker stamped with this
# build's version. Prints the site's folder.
#   tools/web/build.sh [--profiling-funcs]
# --profiling-funcs builds into build-web-profiling/ and build-web-profiling-simd/ instead,
# modules that keep their functions' names for the browser's profiler (larger: not the ones to
# ship).
set -euo pipefail
cd "$(dirname "$0")/../.."
root="$PWD"
export NODE_PATH="${NODE_PATH:-/usr/share/nodejs}"
# emcc started by Debian's python, not through a python manager's shim, and without its
# sanity check of the toolchain at every run.
[[ -x /usr/bin/python3 ]] && export EMSDK_PYTHON="${EMSDK_PYTHON:-/usr/bin/python3}"
export EMCC_SKIP_SANITY_CHECK=1
deps="$(tools/web/build_deps.sh)"
build="$root/build-web"
profiling=OFF
if [[ "${1:-}" == --profiling-funcs ]]; then
  build="$root/build-web-profiling"
  profiling=ON
fi
site="$build/site"

# Configured again when the libraries' folder moved (new source versions, a new script). The web
# preset (CMakePresets.json) names the toolchain; warnings are errors here too.
module() {  # module DIR SIMD: configures (when needed) and builds one module
  local dir=$1 simd=$2
  if [[ ! -f "$dir/build.ninja" ]] ||
     ! grep -qxF "BT_WEB_DEPS:PATH=$deps" "$dir/CMakeCache.txt" 2>/dev/null; then
    cmake --preset web -B "$dir" -DBT_WEB_DEPS="$deps" -DBT_WEB_PROFILING_FUNCS="$profiling" \
      -DBT_WEB_SIMD="$simd" >&2
  fi
  cmake --build "$dir" --target bramble-tots -j"${BT_JOBS:-8}" >&2
}
module "$build" OFF &
plain=$!
module "$build-simd" ON &
simd=$!
status=0
wait "$plain" || status=1
wait "$simd" || status=1
[[ $status == 0 ]] || { echo "web build: a module failed to build" >&2; exit 1; }

rm -rf "$site.new"
mkdir -p "$site.new/assets" "$site.new/fonts"
cp web/index.html web/page.js web/manifest.webmanifest "$site.new/"
cp "$build/app/bramble-tots.js" "$build/app/bramble-tots.wasm" \
  "$build-simd/app/bramble-tots-simd.js" "$build-simd/app/bramble-tots-simd.wasm" "$site.new/"
# Every asset and every language pack, but the notes beside them; the licences go too (the
# grown-ups' corner shows them).
(cd assets && find . -type f \( ! -name '*.md' -o -name LICENSES.md \) -exec cp --parents -t "$site.new/assets" {} +)
# The font table's files, the very ones the desktop opens, flat under fonts/.
sed -n 's/^[^#][^|]*|//p' engine/backend/sdl/font_table.txt | sort -u | while read -r font; do
  [[ -f "/usr/share/fonts/$font" ]] ||
    { echo "web build: the font /usr/share/fonts/$font is not installed" >&2; exit 1; }
  cp "/usr/share/fonts/$font" "$site.new/fonts/"
done
# The home-screen icons, from the game's own pictures.
/usr/bin/python3 tools/web/make_icons.py assets "$site.new" >&2

# The packs the page downloads (the base and one per language), the file list, the page's
# languages and the service worker, all stamped with the build's version. (The loose files stay
# for runs under node.)
/usr/bin/python3 tools/web/pack.py "$site.new" web/sw.js >/dev/null
node tools/web/precompress.mjs "$site.new"
rm -rf "$site"
mv "$site.new" "$site"
echo "$site"
