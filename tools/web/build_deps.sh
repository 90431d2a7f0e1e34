#!/usr/bin/env bash
# Builds the libraries of the browser build (SDL2, SDL2_image with its own stb_image, SDL2_mixer
# with its own dr_mp3, FreeType, SDL2_ttf against that FreeType, pugixml, and zlib and libpng for
# the engine's own PNG decoder) with Emscripten from Debian's source packages, and prints the
# folder they are installed in.
#
# The sources come from the machine's own apt sources, turned into deb-src lines at run time
# inside a private APT_CONFIG: nothing under /etc changes. The result is cached under
# $BT_WEB_CACHE (default build-web-deps/ in the checkout, so that nothing is written outside it;
# point it elsewhere to share one build between checkouts), keyed on the source versions and
# this script, so a second run only checks the versions.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
sources=(libsdl2 libsdl2-image libsdl2-mixer freetype libsdl2-ttf pugixml zlib libpng1.6)
cache="${BT_WEB_CACHE:-$(dirname "$(dirname "$here")")/build-web-deps}"
jobs="${BT_JOBS:-8}"
# Debian's emcc needs Debian's node modules when the machine's node is another one.
export NODE_PATH="${NODE_PATH:-/usr/share/nodejs}"
# The configure steps run emcc a thousand times: Debian's own python starts it at once (a python
# manager's shim on PATH costs a third of a second a run), without its sanity check of the
# toolchain each time.
[[ -x /usr/bin/python3 ]] && export EMSDK_PYTHON="${EMSDK_PYTHON:-/usr/bin/python3}"
export EMCC_SKIP_SANITY_CHECK=1

log() { echo "web deps: $*" >&2; }

# One build at a time per cache: two runs at once (two checkouts, or test phases side by side)
# would configure the same work folder together and break each other's builds.
mkdir -p "$cache"
exec 9>"$cache/.lock"
flock 9

# [SECTION] A private apt that knows the deb-src lines
apt_dir="$cache/apt"
mkdir -p "$apt_dir"/{lists/partial,archives/partial,sources.list.d}
: >"$apt_dir/sources.list"
rm -f "$apt_dir"/sources.list.d/*
for f in /etc/apt/sources.list.d/*.sources; do
  [[ -e "$f" ]] || continue
  sed -E 's/^Types:.*/Types: deb-src/' "$f" >"$apt_dir/sources.list.d/$(basename "$f")"
done
for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
  [[ -e "$f" ]] || continue
  sed -nE 's/^[[:space:]]*deb[[:space:]]+/deb-src /p' "$f" >>"$apt_dir/sources.list"
done
cat >"$apt_dir/apt.conf" <<EOF
Dir::Etc::SourceList "$apt_dir/sources.list";
Dir::Etc::SourceParts "$apt_dir/sources.list.d";
Dir::State::Lists "$apt_dir/lists";
Dir::Cache "$apt_dir/cache";
Dir::Cache::Archives "$apt_dir/archives";
Debug::NoLocking "true";
APT::Sandbox::User "root";
EOF
export APT_CONFIG="$apt_dir/apt.conf"
if [[ -z "$(ls -A "$apt_dir/lists" 2>/dev/null | grep -v partial || true)" ||
      -n "$(find "$apt_dir/lists" -maxdepth 0 -mmin +720 2>/dev/null)" ]]; then
  log "reading the source package lists"
  apt-get update -qq >&2
  touch "$apt_dir/lists"
fi

# [SECTION] The cache key: each source's version and this script
versions=""
for s in "${sources[@]}"; do
  v=$(apt-cache showsrc "$s" 2>/dev/null | sed -n 's/^Version: //p' | sort -V | tail -1)
  [[ -n "$v" ]] || { log "no source package '$s' in the machine's apt sources"; exit 1; }
  versions+="$s=$v "
done
key=$( (echo "$versions"; cat "$0"; emcc --version | head -1) | sha256sum | cut -c1-16)
prefix="$cache/$key"
if [[ -f "$prefix/.done" ]]; then
  echo "$prefix"
  exit 0
fi
log "building $versions into $prefix"

work="$cache/work-$key"
rm -rf "$work" "$prefix"
mkdir -p "$work"
cd "$work"
built=""
for s in "${sources[@]}"; do
  # A mirror may list a security update whose files it does not hold yet: then the newest
  # version it does hold is built (and named in .done).
  got=""
  for v in $(apt-cache showsrc "$s" | sed -n 's/^Version: //p' | sort -Vru); do
    if apt-get source -qq "$s=$v" >&2; then
      got="$v"
      break
    fi
    log "the server has no files of $s $v; trying an older version"
  done
  [[ -n "$got" ]] || { log "no version of '$s' could be fetched"; exit 1; }
  built+="$s=$got "
done

# [SECTION] Building
flags=(-G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix"
  -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_FIND_ROOT_PATH="$prefix" -DBUILD_SHARED_LIBS=OFF)
build() {  # build DIR [cmake options]
  local dir="$1"
  shift
  log "building $(basename "$dir")"
  emcmake cmake "$@" -S "$dir" -B "$dir/build-web" "${flags[@]}" >"$dir/build-web.log" 2>&1 ||
    { tail -40 "$dir/build-web.log" >&2; exit 1; }
  cmake --build "$dir/build-web" -j"$jobs" >>"$dir/build-web.log" 2>&1 &&
    cmake --install "$dir/build-web" >>"$dir/build-web.log" 2>&1 ||
    { tail -40 "$dir/build-web.log" >&2; exit 1; }
}
src() { find "$work" -maxdepth 1 -mindepth 1 -type d -name "$1" | head -1; }

# Each library in a function of its own; those that do not need each other build at once.
# The engine decodes its pictures with libpng, on the desktop and here alike.
# zlib's own CMake file wants a Windows resource the Debian source leaves out: its configure
# script builds the static library alone.
b_zlib() {
  local zlib_dir
  zlib_dir="$(src 'zlib-*')"
  log "building $(basename "$zlib_dir")"
  (cd "$zlib_dir" && emconfigure ./configure --static --prefix="$prefix" &&
    emmake make -j"$jobs" libz.a && emmake make install) >"$zlib_dir/build-web.log" 2>&1 ||
    { tail -40 "$zlib_dir/build-web.log" >&2; exit 1; }
}
b_png() {
  build "$(src 'libpng1.6-*')" -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF \
    -DPNG_EXECUTABLES=OFF -DPNG_TOOLS=OFF -DSKIP_INSTALL_PROGRAMS=ON -DZLIB_ROOT="$prefix" \
    -DZLIB_INCLUDE_DIR="$prefix/include" -DZLIB_LIBRARY="$prefix/lib/libz.a"
}
# SDL's configure asks about 160 questions of the compiler, each a link through emcc: its answers
# for this SDL and this emcc are kept in sdl2_checks.cmake (see there).
b_sdl() {
  local dir checks=() answers="$here/sdl2_checks.cmake"
  dir="$(src 'libsdl2-2*')"
  if grep -qxF "# for: $(basename "$dir") with $(emcc --version | head -1)" "$answers" &&
     [[ ${BT_WEB_SDL_CHECKS:-} != write ]]; then
    checks=(-C "$answers")
  fi
  build "$dir" "${checks[@]}" -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF \
    -DSDL2_DISABLE_SDL2MAIN=ON
  if [[ ${BT_WEB_SDL_CHECKS:-} == write ]]; then
    { sed -n '1,6p' "$answers"
      echo "# for: $(basename "$dir") with $(emcc --version | head -1)"
      grep -E '^(HAVE_[A-Za-z0-9_]*|LIBC_IS_GLIBC|STDC_HEADERS):INTERNAL=' \
        "$dir/build-web/CMakeCache.txt" | sed -E 's/^([^:]*):INTERNAL=(.*)$/set(\1 "\2" CACHE INTERNAL "")/'
    } >"$answers.new" && mv "$answers.new" "$answers"
    log "wrote SDL's configure answers to $answers"
  fi
}
b_pugixml() { build "$(src 'pugixml-*')" -DPUGIXML_BUILD_TESTS=OFF; }
# Against the zlib above: FreeType's own copy of it would clash with it at the link.
b_freetype() {
  build "$(src 'freetype-*')" -DFT_REQUIRE_ZLIB=ON -DZLIB_INCLUDE_DIR="$prefix/include" \
    -DZLIB_LIBRARY="$prefix/lib/libz.a" -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_PNG=ON \
    -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BROTLI=ON
}
b_image() {
  build "$(src 'libsdl2-image-*')" -DSDL2IMAGE_SAMPLES=OFF -DSDL2IMAGE_VENDORED=OFF \
    -DSDL2IMAGE_BACKEND_STB=ON -DSDL2IMAGE_AVIF=OFF -DSDL2IMAGE_JXL=OFF -DSDL2IMAGE_TIF=OFF \
    -DSDL2IMAGE_WEBP=OFF -DSDL2IMAGE_DEPS_SHARED=OFF
}
b_mixer() {
  build "$(src 'libsdl2-mixer-*')" -DSDL2MIXER_SAMPLES=OFF -DSDL2MIXER_VENDORED=OFF \
    -DSDL2MIXER_DEPS_SHARED=OFF -DSDL2MIXER_MP3=ON -DSDL2MIXER_MP3_DRMP3=ON \
    -DSDL2MIXER_MP3_MPG123=OFF -DSDL2MIXER_FLAC=OFF -DSDL2MIXER_MOD=OFF -DSDL2MIXER_MIDI=OFF \
    -DSDL2MIXER_OPUS=OFF -DSDL2MIXER_VORBIS=OFF -DSDL2MIXER_WAVPACK=OFF -DSDL2MIXER_CMD=OFF
}
b_ttf() {
  build "$(src 'libsdl2-ttf-*')" -DSDL2TTF_SAMPLES=OFF -DSDL2TTF_VENDORED=OFF \
    -DSDL2TTF_HARFBUZZ=OFF -DFREETYPE_INCLUDE_DIRS="$prefix/include/freetype2" \
    -DFREETYPE_LIBRARY="$prefix/lib/libfreetype.a"
}
together() {  # together FUNCTION...: runs them at once; fails when one does
  local pids=() f p status=0
  for f in "$@"; do
    "$f" &
    pids+=($!)
  done
  for p in "${pids[@]}"; do wait "$p" || status=1; done
  return $status
}
sdl_and_its_own() { b_sdl && together b_image b_mixer; }
zlib_and_its_users() { b_zlib && together b_png b_freetype; }
together sdl_and_its_own zlib_and_its_users b_pugixml || exit 1
b_ttf

echo "$built" >"$prefix/.done"
rm -rf "$work"
echo "$prefix"
