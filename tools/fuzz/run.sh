#!/usr/bin/env bash
# Builds the fuzz harnesses with clang and runs each on its seed corpus for a while.
# Usage: tools/fuzz/run.sh [seconds-per-harness]   (default 20)
# Exits non-zero when a harness finds a crash, a leak or an input that hangs; the input is kept
# as build-fuzz/fuzz_NAME-crash-... (and the like) to be turned into a regular test.
set -euo pipefail
cd "$(dirname "$0")/../.."
seconds=${1:-20}
build=build-fuzz  # the fuzz preset's folder
jobs=${BT_JOBS:-$(nproc)}
cmake --preset fuzz >/dev/null  # clang, libFuzzer and the sanitizers (CMakePresets.json)
targets=()
for src in tools/fuzz/fuzz_*.cpp; do targets+=("$(basename "${src%.cpp}")"); done
cmake --build --preset fuzz -j"$jobs"
failed=0
for t in "${targets[@]}"; do
  name=${t#fuzz_}
  rm -f "$build/$t-"*
  # The fuzzer adds what it finds to its corpus folder: work on a copy, keep the seeds clean.
  work=$(mktemp -d)
  cp -r "tools/fuzz/corpus/$name/." "$work/" 2>/dev/null || true
  echo "fuzz: $t for ${seconds}s"
  set +e
  # Every reader keeps its memory with its input's size: well under this limit.
  "$build/tools/fuzz/$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=512 \
    -print_final_stats=1 \
    -artifact_prefix="$build/$t-" "$work" >"$build/$t.log" 2>&1
  status=$?
  set -e
  grep -E '^(stat::number_of_executed_units|SUMMARY)|DONE' "$build/$t.log" || true
  rm -rf "$work"
  if [[ $status -ne 0 ]] || compgen -G "$build/$t-*" >/dev/null; then
    echo "fuzz: $t found a problem (exit $status): $(ls "$build/$t-"* 2>/dev/null)" >&2
    tail -40 "$build/$t.log" >&2
    failed=1
  fi
done
if [[ $failed -ne 0 ]]; then
  echo "fuzz: a harness found a problem" >&2
  exit 1
fi
echo "fuzz: all harnesses ran clean"
