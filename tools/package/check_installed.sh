#!/usr/bin/env bash
# Builds the Debian package from a build folder and checks it as installed, without touching the
# machine's /usr: apt confirms (a simulation only) that the package installs here with its
# dependencies, and the package is unpacked into a throwaway root in a temporary folder. Then the
# installed game is checked there: its files, its metadata, and the scripted tour played from the
# installed files alone in a clean temporary folder.
# Usage: tools/package/check_installed.sh [BUILD_DIR]   (default: build)
set -euo pipefail
cd "$(dirname "$0")/../.."
src=$PWD
build=$(realpath "${1:-build}")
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

work=$(mktemp -d)
trap 'rm -rf "$work" "$log"' EXIT
deb="${debs[0]}"
t1=$(ms)
# What apt would do with the package here, done only in simulation: its dependencies resolve.
apt-get install -s -qq "$deb" >"$log" 2>&1 || fail "apt cannot install the package: $(cat "$log")"
grep -q '^Inst bramble-tots ' "$log" || fail "apt would not install the package: $(cat "$log")"
root="$work/root"
dpkg-deb -x "$deb" "$root" || fail "dpkg-deb cannot unpack $deb"
t2=$(ms)

usr="$root/usr"
game=$usr/bin/bramble-tots
[[ -x $game ]] || fail "/usr/bin/bramble-tots is not in the package"
version=$("$game" --version)
[[ $version =~ ^bramble-tots\ [0-9]+(\.[0-9]+)+$ ]] || fail "--version says '$version'"
[[ $("$game" --help) == *"(default: $usr/share/bramble-tots)"* ]] ||
  fail "the installed game does not take its assets from <prefix>/share/bramble-tots"
[[ -f $usr/share/bramble-tots/GetData.plist ]] || fail "no assets under /usr/share/bramble-tots"
[[ -f $usr/share/doc/bramble-tots/copyright ]] || fail "no licence under /usr/share/doc"
for size in 16 22 24 32 48 64 128 256 512; do
  [[ -s $usr/share/icons/hicolor/${size}x${size}/apps/$app_id.png ]] || fail "no ${size}px icon"
done
appstreamcli validate --no-net --explain "$usr/share/metainfo/$app_id.metainfo.xml" >/dev/null ||
  fail "appstreamcli validate fails on the installed metainfo"
desktop-file-validate "$usr/share/applications/$app_id.desktop" ||
  fail "desktop-file-validate fails on the installed launcher entry"

# The tour from a clean folder: only the script is copied; the game and its assets come from the
# unpacked package, its fonts from the system (the package's dependencies).
mkdir "$work/tour" "$work/home"
cp "$src/tools/tour/tour.script" "$work/tour/"
cd "$work/tour"
t3=$(ms)
status=0
env -i HOME="$work/home" PATH="$usr/bin:/usr/bin:/bin" SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy \
  bramble-tots --headless --script tour.script --seed 7 --trace trace.jsonl --shots shots \
  --store store 2>stderr || status=$?
[[ $status -eq 0 ]] || fail "the installed tour exited $status: $(cat stderr)"
[[ ! -s stderr ]] || fail "the installed tour wrote to its error output: $(cat stderr)"
! grep -q '"ev":"error"' trace.jsonl || fail "the installed tour traced errors: $(grep '"ev":"error"' trace.jsonl)"
expected=$(grep -cE '^at [0-9.]+ shot ' tour.script)
written=$(find shots -name '*.png' -size +0 | wc -l)
[[ $written -eq $expected ]] || fail "the installed tour wrote $written of $expected shots"
t4=$(ms)
printf 'check_installed: %s, %d KB: packed in %d ms, checked and unpacked in %d ms; the tour from the package wrote %d shots in %d ms\n' \
  "$(basename "$deb")" "$(($(stat -c %s "$deb") / 1024))" $((t1 - t0)) $((t2 - t1)) "$written" $((t4 - t3))
