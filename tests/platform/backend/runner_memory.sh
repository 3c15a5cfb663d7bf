#!/usr/bin/env bash
# Peak memory of the runner showing its scene, headless (saving the last frame) and in a
# window (SDL's offscreen driver unless SDL_VIDEODRIVER says otherwise). Fails when either
# peak resident size reaches the limit. Measure an unsanitized build: the sanitizers' shadow
# memory is not the game's.
# usage: runner_memory.sh path/to/velmora [limit-MB] [frames]
set -euo pipefail
bin=${1:?usage: runner_memory.sh path/to/velmora [limit-MB] [frames]}
limit_mb=${2:-64}
frames=${3:-240}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export SDL_VIDEODRIVER=${SDL_VIDEODRIVER:-offscreen} SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}
status=0
measure() {
    local label=$1; shift
    /usr/bin/time -v "$bin" "$@" --storage "$work/storage" 2>"$work/time.txt" >/dev/null ||
        { cat "$work/time.txt" >&2; exit 1; }
    local kb
    kb=$(sed -n 's/^[[:space:]]*Maximum resident set size (kbytes): //p' "$work/time.txt")
    echo "runner peak memory, $label: $((kb / 1024)) MB ($kb kB), limit $limit_mb MB"
    [ "$kb" -lt $((limit_mb * 1024)) ] || status=1
}
measure "headless, $frames frames" --headless --frames "$frames" --png "$work/last.png"
measure "window ($SDL_VIDEODRIVER), 48 frames" --frames 48
exit $status
