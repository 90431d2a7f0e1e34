#!/usr/bin/env bash
# Installs the npm packages of a folder with `npm ci` from its package-lock.json, through the
# machine's configured registry; does nothing when what is installed came from the same lock.
#   tools/web/npm_ci.sh DIR
set -euo pipefail
cd "$1"
stamp=node_modules/.bt-lock-sha256
want=$(sha256sum package-lock.json | cut -d' ' -f1)
if [[ -f "$stamp" && "$(cat "$stamp")" == "$want" ]]; then
  exit 0
fi
# npm's cache and logs in a temporary folder: nothing is left outside the checkout.
cache=$(mktemp -d)
trap 'rm -rf "$cache"' EXIT
npm ci --no-audit --no-fund --loglevel=error --cache "$cache" >&2
echo "$want" >"$stamp"
