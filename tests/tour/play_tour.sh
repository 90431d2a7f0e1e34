#!/bin/sh
# Plays the scripted tour (seed 7) once in one language into a folder that the checks of that
# tour read: trace.jsonl, the shots and dumps, the store, stdout, stderr and the game's exit
# status in "status" (checked by those tests, so this step itself passes whenever the game ran).
#   play_tour.sh GAME SCRIPT LANGUAGE FOLDER
set -u
game=$1 script=$2 lang=$3 out=$4
rm -rf "$out"
mkdir -p "$out" || exit 1
status=0
SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy "$game" --headless --script "$script" --seed 7 \
  --lang "$lang" --trace "$out/trace.jsonl" --shots "$out" --store "$out/store" \
  >"$out/stdout" 2>"$out/stderr" || status=$?
echo "$status" >"$out/status"
