#!/usr/bin/env bash
# Sets up, builds and runs every test: once in a normal build, once under AddressSanitizer and
# UndefinedBehaviorSanitizer; then the browser build, its parity with the desktop build and its
# tests in headless Chromium.
set -euo pipefail
cd "$(dirname "$0")"
tools/setup.sh --web
tools/check_format.sh
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
jobs=$(nproc)
cmake --preset default >/dev/null
cmake --build --preset default -j"$jobs"
ctest --preset default -j"$jobs"
tools/package/check_installed.sh build  # the Debian package, installed with apt, plays the tour
cmake --preset asan >/dev/null
cmake --build --preset asan -j"$jobs"
ctest --preset asan -j"$jobs"
# The fuzz harnesses, briefly, on their seed corpora.
tools/fuzz/run.sh 25
# The browser build: parity with the desktop build under node, then the browser tests.
node tests/web/store_merge_test.mjs
site=$(tools/web/build.sh)
tests/web/parity.sh build/app/bramble-tots "$site"
tools/web/npm_ci.sh tests/web
node tests/web/browser_test.mjs "$site"
