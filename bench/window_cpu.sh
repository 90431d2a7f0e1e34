#!/usr/bin/env bash
# The game in a real window under Xvfb, drawn in software (no GPU), as a family computer runs
# it: CPU time over 20 s on the idle main screen and in the balloon game (the busiest screen
# that keeps moving), and the peak memory of the full scripted tour, in a window and headless.
# Not a test: figures for docs/performance.md. Needs a built game (build/app/bramble-tots).
#
#   bench/window_cpu.sh            all figures
#   bench/window_cpu.sh cpu        only the CPU figures
#   bench/window_cpu.sh side A B   the idle main screen of the binaries A, B, ... at the same
#                                  time, each on a display of its own: on a machine others load,
#                                  before and after side by side under the same load
#                                  (BT_SIDE_CARDS=1: the animal cards, the animal idling;
#                                  BT_SIDE_CHOOSER=1: the mode chooser, nothing moving;
#                                  BT_SIDE_WARMUP=S: measure from S s on, say 6 for a window
#                                  resting since 5 s without input, 31 for its long rest).
#                                  A binary that rests (--rest-after) is given the player's
#                                  quiet spell in the scripted screens too.
# BT_GAME names another binary (say, an earlier build); BT_XVFB_ARGS adds arguments to Xvfb
# ("-extension MIT-SHM": a display without shared memory, where the game pushes its frames
# through SDL).
set -euo pipefail
cd "$(dirname "$0")/.."
game=${BT_GAME:-build/app/bramble-tots}
measure=${BT_SECONDS:-20}
what=${1:-all}
work=$(mktemp -d)
servers=()
cleanup() {
  [[ ${#servers[@]} -gt 0 ]] && kill "${servers[@]}" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# A display of its own, its name in $display.
new_display() {
  local file="$work/display${#servers[@]}"
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp ${BT_XVFB_ARGS:-} 3>"$file" 2>/dev/null &
  servers+=($!)
  until [[ -s "$file" ]]; do sleep 0.1; done
  display=":$(cat "$file")"
}

new_display
export DISPLAY=$display
unset SDL_VIDEODRIVER
export SDL_AUDIODRIVER=dummy XDG_CONFIG_HOME="$work/config"
tick=$(getconf CLK_TCK)

cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
# Nanoseconds every thread of process $1 has run so far (the scheduler's own count, finer than
# the ticks above).
cpu_ns() { cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{n += $1} END {printf "%.0f\n", n}'; }
# Context switches of every thread of process $1, one line per thread: "name count". A thread
# that sleeps and is woken counts one each time.
switches() {
  local t
  for t in /proc/"$1"/task/*; do
    awk -v n="$(tr ' ' _ <"$t/comm")" '/^(non)?voluntary_ctxt_switches/ {c += $2} END {print n, c}' \
      "$t/status" 2>/dev/null || true
  done
}

# cpu NAME WARMUP [game options...]: the share of one core the game takes over $measure s,
# after WARMUP s.
cpu() {
  local name=$1 warmup=$2
  shift 2
  "$game" --store "$work/store" "$@" >/dev/null 2>&1 &
  local pid=$!
  sleep "$warmup"
  local t0 t1
  switches "$pid" >"$work/switches0"
  t0=$(cpu_ticks "$pid")
  sleep "$measure"
  t1=$(cpu_ticks "$pid")
  switches "$pid" >"$work/switches1"
  kill "$pid"
  wait "$pid" || true
  awk -v n="$name" -v d=$((t1 - t0)) -v s="$measure" -v hz="$tick" \
    'BEGIN { printf "%-34s %5.1f %% of a core\n", n, 100 * d / hz / s }'
  # Wake-ups per second, each thread (by name; threads of one name added) and all together.
  awk -v s="$measure" 'NR == FNR {a[$1] += $2; next} {b[$1] += $2}
    END {for (k in b) {w = (b[k] - a[k]) / s; all += w; printf "  %-32s %7.1f wake-ups/s\n", k, w}
         printf "  %-32s %7.1f wake-ups/s\n", "(all threads)", all}' \
    "$work/switches0" "$work/switches1"
}

# peak NAME [game options...]: the process's peak resident set size, polled until it ends.
peak() {
  local name=$1
  shift
  "$game" --store "$work/store" "$@" >/dev/null 2>&1 &
  local pid=$! hwm=0 v
  while kill -0 "$pid" 2>/dev/null; do
    v=$(awk '/VmHWM/ {print $2}' "/proc/$pid/status" 2>/dev/null || echo 0)
    [[ -n "$v" && "$v" -gt "$hwm" ]] && hwm=$v
    sleep 0.2
  done
  wait "$pid" || true
  awk -v n="$name" -v k="$hwm" 'BEGIN { printf "%-34s %5.1f MB peak\n", n, k / 1024 }'
}

cat >"$work/balloons.script" <<'SCRIPT'
at 3.0 tap 380 455
at 5.0 tap 398 272
at 6.0 store AllowApplovin true
at 8.0 tap 398 272
at 10.5 tap 417 449
at 600 quit
SCRIPT

# The animal cards as the tour opens them (the first card, then the next), left alone with the
# animal idling once its sounds are over.
cat >"$work/cards.script" <<'SCRIPT'
at 3.0 tap 380 455
at 5.2 tap 387 775
at 7.5 tap 213 291
at 600 quit
SCRIPT

# The mode chooser, once its buttons have come in: nothing on it moves.
cat >"$work/chooser.script" <<'SCRIPT'
at 3.0 tap 380 455
at 600 quit
SCRIPT

# side BINARY...: each binary's idle main screen (or cards) at once, on displays of their own.
side() {
  local pids=() names=("$@") i=0 b screen="main screen, idle" warmup=3 script=()
  if [[ -n "${BT_SIDE_CARDS:-}" ]]; then
    screen="animal cards, the animal idling" warmup=14 script=(--script "$work/cards.script")
  elif [[ -n "${BT_SIDE_CHOOSER:-}" ]]; then
    screen="mode chooser, standing still" warmup=8 script=(--script "$work/chooser.script")
  fi
  warmup=${BT_SIDE_WARMUP:-$warmup}
  for b in "$@"; do
    new_display
    # A scripted run never rests unless asked; a player's window would, 5 s after the script's
    # last tap.
    local rest=()
    if [[ ${#script[@]} -gt 0 ]] && "$b" --help 2>&1 | grep -q -- --rest-after; then
      rest=(--rest-after 5)
    fi
    DISPLAY=$display XDG_CONFIG_HOME="$work/config$i" "$b" --store "$work/store$i" "${script[@]}" \
      "${rest[@]}" >/dev/null 2>&1 &
    pids+=($!)
    i=$((i + 1))
  done
  sleep "$warmup"
  local t0=() t1=()
  for i in "${!pids[@]}"; do
    t0+=("$(cpu_ns "${pids[$i]}")")
    switches "${pids[$i]}" >"$work/switches0.$i"
  done
  sleep "$measure"
  for i in "${!pids[@]}"; do
    t1+=("$(cpu_ns "${pids[$i]}")")
    switches "${pids[$i]}" >"$work/switches1.$i"
  done
  kill "${pids[@]}"
  wait "${pids[@]}" || true
  for i in "${!pids[@]}"; do
    awk -v n="$screen: ${names[$i]}" -v d=$((t1[i] - t0[i])) -v s="$measure" \
      'BEGIN { printf "%s\n  %5.2f %% of a core\n", n, 100 * d / 1e9 / s }'
    awk -v s="$measure" 'NR == FNR {a[$1] += $2; next} {b[$1] += $2}
      END {for (k in b) all += (b[k] - a[k]) / s; printf "  %7.1f wake-ups/s, every thread\n", all}' \
      "$work/switches0.$i" "$work/switches1.$i"
  done
}

if [[ "$what" == side ]]; then
  shift
  side "$@"
  exit 0
fi
if [[ "$what" == all || "$what" == cpu ]]; then
  cpu "main screen, idle" 3
  cpu "animal cards, the animal idling" 14 --script "$work/cards.script"
  cpu "balloon game" 14 --script "$work/balloons.script"
fi
if [[ "$what" == all || "$what" == memory ]]; then
  peak "full tour, in a window" --script tools/tour/tour.script --seed 7 --shots "$work/shots"
  SDL_VIDEODRIVER=dummy peak "full tour, headless" --headless --script tools/tour/tour.script \
    --seed 7 --shots "$work/shots"
fi
