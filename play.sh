#!/usr/bin/env bash
# Sets up, builds and plays the game in a window. With no display, plays a scripted tour
# headless and says where its screenshots are. Options go to the game (./play.sh --lang es).
#   ./play.sh --web [--port N]   builds the browser version and serves it on 127.0.0.1
set -euo pipefail
cd "$(dirname "$0")"
if [[ "${1:-}" == --web ]]; then
  shift
  port=8080
  while [[ $# -gt 0 ]]; do
    case "$1" in
      --port)
        [[ $# -ge 2 ]] || { echo "play.sh: --port needs a number" >&2; exit 2; }
        port="$2"
        shift 2
        ;;
      *)
        echo "play.sh: --web takes only --port N, not '$1'" >&2
        exit 2
        ;;
    esac
  done
  tools/setup.sh --web
  site=$(tools/web/build.sh)
  exec node tools/web/serve.mjs --port "$port" "$site"
fi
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
