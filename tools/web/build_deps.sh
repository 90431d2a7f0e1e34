#!/usr/bin/env bash
# Builds the libraries of the browser build (SDL2, SDL2_image with its own stb_image, SDL2_mixer
# with its own dr_mp3, FreeType, SDL2_ttf against that FreeType, pugixml, and zlib and libpng for
# the engine's own PNG decoder) with Emscripten from Debian's source packages, and prints the
# folder they are installed in.
#
# The sources come from the machine's own apt sources, turned into deb-src lines at run time
# inside a private APT_CONFIG: nothing under /etc changes. The result is cached under
# $BT_WEB_CACHE (default ~/.cache/bramble-tots/web-deps), keyed on the source versions and this
# script, so a second run only checks the versions.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
sources=(libsdl2 libsdl2-image libsdl2-mixer freetype libsdl2-ttf pugixml zlib libpng1.6)
cache="${BT_WEB_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/bramble-tots/web-deps}"
jobs="${BT_JOBS:-8}"
# Debian's emcc needs Debian's node modules when the machine's node is another one.
export NODE_PATH="${NODE_PATH:-/usr/share/nodejs}"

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
  emcmake cmake -S "$dir" -B "$dir/build-web" "${flags[@]}" "$@" >"$dir/build-web.log" 2>&1 ||
    { tail -40 "$dir/build-web.log" >&2; exit 1; }
  cmake --build "$dir/build-web" -j"$jobs" >>"$dir/build-web.log" 2>&1 &&
    cmake --install "$dir/build-web" >>"$dir/build-web.log" 2>&1 ||
    { tail -40 "$dir/build-web.log" >&2; exit 1; }
}
src() { find "$work" -maxdepth 1 -mindepth 1 -type d -name "$1" | head -1; }

# The engine decodes its pictures with libpng, on the desktop and here alike.
# zlib's own CMake file wants a Windows resource the Debian source leaves out: its configure
# script builds the static library alone.
zlib_dir="$(src 'zlib-*')"
log "building $(basename "$zlib_dir")"
(cd "$zlib_dir" && emconfigure ./configure --static --prefix="$prefix" &&
  emmake make -j"$jobs" libz.a && emmake make install) >"$zlib_dir/build-web.log" 2>&1 ||
  { tail -40 "$zlib_dir/build-web.log" >&2; exit 1; }
build "$(src 'libpng1.6-*')" -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF \
  -DPNG_TOOLS=OFF -DSKIP_INSTALL_PROGRAMS=ON -DZLIB_ROOT="$prefix" \
  -DZLIB_INCLUDE_DIR="$prefix/include" -DZLIB_LIBRARY="$prefix/lib/libz.a"
build "$(src 'libsdl2-2*')" -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF -DSDL2_DISABLE_SDL2MAIN=ON
build "$(src 'pugixml-*')" -DPUGIXML_BUILD_TESTS=OFF
# Against the zlib above: FreeType's own copy of it would clash with it at the link.
build "$(src 'freetype-*')" -DFT_REQUIRE_ZLIB=ON -DZLIB_INCLUDE_DIR="$prefix/include" \
  -DZLIB_LIBRARY="$prefix/lib/libz.a" -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_PNG=ON \
  -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BROTLI=ON
build "$(src 'libsdl2-image-*')" -DSDL2IMAGE_SAMPLES=OFF -DSDL2IMAGE_VENDORED=OFF \
  -DSDL2IMAGE_BACKEND_STB=ON -DSDL2IMAGE_AVIF=OFF -DSDL2IMAGE_JXL=OFF -DSDL2IMAGE_TIF=OFF \
  -DSDL2IMAGE_WEBP=OFF -DSDL2IMAGE_DEPS_SHARED=OFF
build "$(src 'libsdl2-mixer-*')" -DSDL2MIXER_SAMPLES=OFF -DSDL2MIXER_VENDORED=OFF \
  -DSDL2MIXER_DEPS_SHARED=OFF -DSDL2MIXER_MP3=ON -DSDL2MIXER_MP3_DRMP3=ON \
  -DSDL2MIXER_MP3_MPG123=OFF -DSDL2MIXER_FLAC=OFF -DSDL2MIXER_MOD=OFF -DSDL2MIXER_MIDI=OFF \
  -DSDL2MIXER_OPUS=OFF -DSDL2MIXER_VORBIS=OFF -DSDL2MIXER_WAVPACK=OFF -DSDL2MIXER_CMD=OFF
build "$(src 'libsdl2-ttf-*')" -DSDL2TTF_SAMPLES=OFF -DSDL2TTF_VENDORED=OFF \
  -DSDL2TTF_HARFBUZZ=OFF -DFREETYPE_INCLUDE_DIRS="$prefix/include/freetype2" \
  -DFREETYPE_LIBRARY="$prefix/lib/libfreetype.a"

echo "$built" >"$prefix/.done"
rm -rf "$work"
echo "$prefix"
