#!/usr/bin/env bash
# Builds the Debian package from a build folder, installs it with apt on this machine (as root,
# or through sudo) and checks the installed game: its files, its metadata, and the scripted tour
# played from the installed files alone in a clean temporary folder.
# Usage: tools/package/check_installed.sh [BUILD_DIR]   (default: build)
set -euo pipefail
cd "$(dirname "$0")/../.."
src=$PWD
build=$(realpath "${1:-build}")
sudo=""
[[ $(id -u) -ne 0 ]] && sudo="sudo"
app_id=com.pelorix.BrambleTots

fail() {
  echo "check_installed: $*" >&2
  exit 1
}

ms() { echo $(($(date +%s%N) / 1000000)); }
log=$(mktemp)
t0=$(ms)
rm -rf "$build/package"
(cd "$build" && cpack -G DEB) >"$log" 2>&1 || fail "cpack failed: $(cat "$log")"
debs=("$build"/package/bramble-tots_*.deb)
[[ ${#debs[@]} -eq 1 && -f ${debs[0]} ]] || fail "expected one package in $build/package"

# apt's download sandbox reads the package as its own user: give it a folder it can read.
work=$(mktemp -d)
trap 'rm -rf "$work" "$log"' EXIT
chmod 755 "$work"
cp "${debs[0]}" "$work/"
deb="$work/$(basename "${debs[0]}")"
chmod 644 "$deb"
t1=$(ms)
$sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --reinstall \
  -o DPkg::Lock::Timeout=300 "$deb" >"$log" 2>&1 || fail "apt-get install failed: $(cat "$log")"
t2=$(ms)

game=/usr/bin/bramble-tots
[[ -x $game ]] || fail "$game is not installed"
version=$("$game" --version)
[[ $version =~ ^bramble-tots\ [0-9]+(\.[0-9]+)+$ ]] || fail "--version says '$version'"
[[ $("$game" --help) == *"(default: /usr/share/bramble-tots)"* ]] ||
  fail "the installed game does not take its assets from /usr/share/bramble-tots"
[[ -f /usr/share/bramble-tots/GetData.plist ]] || fail "no assets under /usr/share/bramble-tots"
[[ -f /usr/share/doc/bramble-tots/copyright ]] || fail "no licence under /usr/share/doc"
for size in 16 22 24 32 48 64 128 256 512; do
  [[ -s /usr/share/icons/hicolor/${size}x${size}/apps/$app_id.png ]] || fail "no ${size}px icon"
done
appstreamcli validate --no-net --explain "/usr/share/metainfo/$app_id.metainfo.xml" >/dev/null ||
  fail "appstreamcli validate fails on the installed metainfo"
desktop-file-validate "/usr/share/applications/$app_id.desktop" ||
  fail "desktop-file-validate fails on the installed launcher entry"

# The tour from a clean folder: only the script is copied; the game, its assets and its fonts
# come from the installed package and the system.
mkdir "$work/tour" "$work/home"
cp "$src/tools/tour/tour.script" "$work/tour/"
cd "$work/tour"
t3=$(ms)
status=0
env -i HOME="$work/home" PATH=/usr/bin:/bin SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy \
  bramble-tots --headless --script tour.script --seed 7 --trace trace.jsonl --shots shots \
  --store store 2>stderr || status=$?
[[ $status -eq 0 ]] || fail "the installed tour exited $status: $(cat stderr)"
[[ ! -s stderr ]] || fail "the installed tour wrote to its error output: $(cat stderr)"
! grep -q '"ev":"error"' trace.jsonl || fail "the installed tour traced errors: $(grep '"ev":"error"' trace.jsonl)"
expected=$(grep -cE '^at [0-9.]+ shot ' tour.script)
written=$(find shots -name '*.png' -size +0 | wc -l)
[[ $written -eq $expected ]] || fail "the installed tour wrote $written of $expected shots"
t4=$(ms)
printf 'check_installed: %s, %d KB: packed in %d ms, installed in %d ms; the tour from /usr wrote %d shots in %d ms\n' \
  "$(basename "$deb")" "$(($(stat -c %s "$deb") / 1024))" $((t1 - t0)) $((t2 - t1)) "$written" $((t4 - t3))
