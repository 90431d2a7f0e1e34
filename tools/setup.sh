#!/usr/bin/env bash
# Installs the Debian packages needed to build, play and test the game.
# Does nothing when they are all present. Runs apt as root, or through sudo.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  libsdl2-dev libsdl2-image-dev libsdl2-mixer-dev libsdl2-ttf-dev
  libpugixml-dev libfontconfig-dev
  fonts-dejavu-core fonts-liberation2
  libgtest-dev libgmock-dev libbenchmark-dev
  clang libclang-rt-14-dev clang-format
  xvfb
  file appstream desktop-file-utils  # the Debian package and the checks of the installed game
)
if [[ "${BT_REGENERATE_ASSETS:-0}" == 1 ]]; then
  # Only whoever regenerates the asset pack needs these.
  packages+=(python3-pil fonts-noto-color-emoji espeak-ng sox lame
    tuxpaint-stamps-default)  # human recordings for the language packs
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

echo "setup: installing ${missing[*]}"
sudo=""
[[ $(id -u) -ne 0 ]] && sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
