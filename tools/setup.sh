#!/usr/bin/env bash
# Installs the Debian packages needed to build, play and test the game.
# Does nothing when they are all present. Runs apt as root, or through sudo.
#   tools/setup.sh [--web]   --web: also what the browser build and its tests need
set -euo pipefail
web=0
[[ "${1:-}" == --web ]] && web=1

packages=(
  build-essential cmake ninja-build pkg-config
  libsdl2-dev libsdl2-image-dev libsdl2-mixer-dev libsdl2-ttf-dev
  libx11-dev libxext-dev  # the window's pixels pushed to X through MIT-SHM
  libpugixml-dev libpng-dev nlohmann-json3-dev
  fonts-dejavu-core fonts-liberation2
  libgtest-dev libgmock-dev libbenchmark-dev
  clang libclang-rt-14-dev clang-format
  xvfb
  file appstream desktop-file-utils  # the Debian package and the checks of the installed game
)
if [[ "${BT_REGENERATE_ASSETS:-0}" == 1 ]]; then
  # Only whoever regenerates the asset pack (tools/gen_assets) and the language packs
  # (tools/gen_assets/gen_lang.py: the human recordings of tuxpaint-stamps-default, espeak-ng
  # where none says the word, hunspell's dictionaries to spell every word against) or
  # measures its speech (tools/check_speech.py) needs these.
  packages+=(python3-pil librsvg2-bin festival festvox-us-slt-hts tuxpaint-stamps-default
             espeak-ng sox libsox-fmt-mp3 lame pocketsphinx pocketsphinx-en-us
             hunspell hunspell-es hunspell-fr hunspell-de-de hunspell-pt-br hunspell-ru
             hunspell-ca hunspell-ro hunspell-bg hunspell-el hunspell-be)
  command -v npm >/dev/null || packages+=(npm)  # a newer node may already bring its own
fi

if [[ $web == 1 ]]; then
  # Emscripten, the source packages' unpacker, the browser the tests drive, and Pillow for the
  # home-screen icons; npm only where the machine has none.
  packages+=(emscripten dpkg-dev chromium python3-pil)
  command -v npm >/dev/null || packages+=(npm)
fi

# The generator's vector pictures come from the npm package named in tools/gen_assets.
install_pictures() {
  [[ "${BT_REGENERATE_ASSETS:-0}" == 1 ]] || return 0
  local dir
  dir="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/gen_assets"
  [[ -d "$dir/node_modules/@twemoji/svg" ]] && return 0
  echo "setup: installing the generator's pictures (npm ci in tools/gen_assets)"
  (cd "$dir" && npm ci --no-audit --no-fund --silent)
}

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [[ ${#missing[@]} -eq 0 ]]; then
  install_pictures
  exit 0
fi

echo "setup: installing ${missing[*]}"
sudo=""
[[ $(id -u) -ne 0 ]] && sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
install_pictures
