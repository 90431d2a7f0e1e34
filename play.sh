#!/usr/bin/env bash
# Sets up, builds and plays the game in a window. With no display, plays a scripted tour
# headless and says where its screenshots are. Options go to the game (./play.sh --lang es).
set -euo pipefail
cd "$(dirname "$0")"
tools/setup.sh
cmake --preset default >/dev/null
cmake --build --preset default -j"$(nproc)" --target bramble-tots
game=build/app/bramble-tots
if [[ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]]; then
  exec "$game" "$@"
fi
out=out/tour
mkdir -p "$out"
rm -f "$out/store"  # the tour starts from a fresh store of its own, never the player's
echo "No display found: playing the scripted tour headless."
SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy \
  "$game" --headless --script tools/tour/tour.script --seed 7 --trace "$out/trace.jsonl" --shots "$out" \
  --store "$out/store" "$@"
echo "Screenshots of the tour are in $out/ (trace: $out/trace.jsonl)."
