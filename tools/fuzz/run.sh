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
# One harness on a copy of its seed corpus (the fuzzer adds what it finds to its corpus folder:
# the seeds stay clean). Its summary and, on a problem, its log's end go to fuzz_NAME.out.
fuzz_one() {
  local t=$1 name=${1#fuzz_} work status=0
  rm -f "$build/$t-"*
  work=$(mktemp -d)
  cp -r "tools/fuzz/corpus/$name/." "$work/" 2>/dev/null || true
  echo "fuzz: $t for ${seconds}s"
  # Every reader keeps its memory with its input's size: well under this limit.
  "$build/tools/fuzz/$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=512 \
    -print_final_stats=1 \
    -artifact_prefix="$build/$t-" "$work" >"$build/$t.log" 2>&1 || status=$?
  grep -E '^(stat::number_of_executed_units|SUMMARY)|DONE' "$build/$t.log" || true
  rm -rf "$work"
  if [[ $status -ne 0 ]] || compgen -G "$build/$t-*" >/dev/null; then
    echo "fuzz: $t found a problem (exit $status): $(ls "$build/$t-"* 2>/dev/null)"
    tail -40 "$build/$t.log"
    return 1
  fi
}

# The harnesses all at once, each on one core; their reports in order.
pids=()
for t in "${targets[@]}"; do
  fuzz_one "$t" >"$build/$t.out" 2>&1 &
  pids+=($!)
done
failed=0
for i in "${!targets[@]}"; do
  wait "${pids[$i]}" || failed=1
  cat "$build/${targets[$i]}.out"
done
if [[ $failed -ne 0 ]]; then
  echo "fuzz: a harness found a problem" >&2
  exit 1
fi
echo "fuzz: all harnesses ran clean"
