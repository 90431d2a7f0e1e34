#!/usr/bin/env bash
# Builds the fuzz harnesses with clang and runs each on its seed corpus for a while.
# Usage: tools/fuzz/run.sh [seconds-per-harness]   (default 20)
set -euo pipefail
cd "$(dirname "$0")/../.."
seconds=${1:-20}
build=build-fuzz
CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DBT_FUZZ=ON -DBT_BUILD_TESTS=OFF -DBT_BUILD_BENCH=OFF >/dev/null
targets=()
for src in tools/fuzz/fuzz_*.cpp; do targets+=("$(basename "${src%.cpp}")"); done
cmake --build "$build" -j"$(nproc)" --target "${targets[@]}"
for t in "${targets[@]}"; do
  name=${t#fuzz_}
  work=$(mktemp -d)
  cp -r "tools/fuzz/corpus/$name/." "$work/" 2>/dev/null || true
  echo "fuzz: $t for ${seconds}s"
  "$build/tools/fuzz/$t" -max_total_time="$seconds" -print_final_stats=1 \
    -artifact_prefix="$build/$t-" "$work" 2>&1 | grep -E '^(stat::number_of_executed_units|==|SUMMARY|Done)' || true
  # A crash leaves an artifact and a non-zero exit; re-run to get the exit status.
  if ls "$build/$t-"crash-* "$build/$t-"leak-* "$build/$t-"timeout-* >/dev/null 2>&1; then
    echo "fuzz: $t found a problem: $(ls "$build/$t-"*)" >&2
    exit 1
  fi
  rm -rf "$work"
done
echo "fuzz: all harnesses ran clean"
