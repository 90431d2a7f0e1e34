#!/usr/bin/env bash
# Runs a command under an X server of its own (Xvfb on the first free display), then stops that
# server. The command's exit status is this script's.
#   tools/monkey/with_xvfb.sh COMMAND [ARGS...]
set -euo pipefail
[[ $# -ge 1 ]] || { echo "usage: with_xvfb.sh COMMAND [ARGS...]" >&2; exit 2; }
command -v Xvfb >/dev/null || { echo "with_xvfb.sh: Xvfb is not installed (tools/setup.sh)" >&2; exit 2; }

dir=$(mktemp -d)
xvfb=""
cleanup() {
  if [[ -n "$xvfb" ]]; then
    kill "$xvfb" 2>/dev/null || true
    wait "$xvfb" 2>/dev/null || true
  fi
  rm -rf "$dir"
}
trap cleanup EXIT
trap "exit 130" INT
trap "exit 143" TERM
mkfifo "$dir/display"
# -displayfd: Xvfb picks a free display itself and writes its number once it accepts clients.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$dir/display" 2>"$dir/xvfb.log" &
xvfb=$!
# Waited for a minute at most: an Xvfb that neither starts nor fails would hold the test for ever.
if ! read -r -t 60 display <"$dir/display"; then
  echo "with_xvfb.sh: Xvfb did not start within a minute:" >&2
  cat "$dir/xvfb.log" >&2
  exit 2
fi
status=0
DISPLAY=":$display" "$@" || status=$?
exit "$status"
