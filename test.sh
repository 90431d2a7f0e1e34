#!/usr/bin/env bash
# Sets up, builds and runs every test: once in a normal build, once under AddressSanitizer and
# UndefinedBehaviorSanitizer; the format check, the fuzz harnesses, the Debian package; then the
# browser build, its parity with the desktop build and its tests in headless Chromium.
#
# The independent steps run at the same time, each into its own log under out/test-run/; a step
# that fails fails the run and its log is shown whole. Nothing is written outside the checkout
# but temporary folders.
set -euo pipefail
cd "$(dirname "$0")"
tools/setup.sh --web
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
jobs=$(nproc)
logs=out/test-run
rm -rf "$logs"
mkdir -p "$logs"
started=$(date +%s)

# [SECTION] Steps at the same time
declare -A pids=()
start() {  # start NAME COMMAND...: runs COMMAND in the background into $logs/NAME.log
  local name=$1
  shift
  "$@" >"$logs/$name.log" 2>&1 &
  pids[$name]=$!
}
failed=()
finish() {  # finish NAME: waits for the step; shows its log when it failed
  local name=$1 status=0
  wait "${pids[$name]}" || status=$?
  unset "pids[$name]"
  if [[ $status -eq 0 ]]; then
    printf 'test.sh: %-9s ok     (%3d s)\n' "$name" $(($(date +%s) - started))
  else
    printf 'test.sh: %-9s FAILED (exit %d); its log (%s):\n' "$name" "$status" "$logs/$name.log"
    cat "$logs/$name.log"
    failed+=("$name")
  fi
  return "$status"
}

# The two big builds start no new compiler while the machine's load is over its core count
# (ninja -l): side by side they fill it without piling up compilers, and memory, beyond it.
native_build() {
  cmake --preset default >/dev/null && cmake --build --preset default -j"$jobs" -- -l"$jobs"
}
asan() {
  cmake --preset asan >/dev/null && cmake --build --preset asan -j"$jobs" -- -l"$jobs" &&
    ctest --preset asan -j"$jobs"
}
web_build() {
  tools/web/npm_ci.sh tests/web
  tools/web/build.sh >"$logs/site"
}

start format tools/check_format.sh
start fuzz tools/fuzz/run.sh 25  # the fuzz harnesses, briefly, on their seed corpora
start asan asan
start web_build web_build
start build native_build

built=0
if finish build; then
  built=1
  start tests ctest --preset default -j"$jobs"
  start package tools/package/check_installed.sh build  # the Debian package, as installed
fi
# The browser build: parity with the desktop build under node, then the browser tests.
if finish web_build && [[ $built == 1 ]]; then
  site=$(cat "$logs/site")
  start merge node tests/web/store_merge_test.mjs
  start parity tests/web/parity.sh build/app/bramble-tots "$site"
  start browser node tests/web/browser_test.mjs "$site"
fi
for name in format tests package fuzz merge parity browser asan; do
  [[ -n ${pids[$name]:-} ]] && { finish "$name" || true; }
done

if [[ ${#failed[@]} -gt 0 ]]; then
  echo "test.sh: FAILED: ${failed[*]} ($(($(date +%s) - started)) s)"
  exit 1
fi
echo "test.sh: every step passed ($(($(date +%s) - started)) s)"
