#!/usr/bin/env bash
# The whole game starting (headless, 24 frames: the first scene change is under way) on a
# storage folder of four hostile save files, for each kind of hostility, against the same
# start on a new storage folder. Prints peak resident memory and elapsed time of each; fails
# when a start reaches 64 MB, or takes 0.2 s longer than the new start. Measure an
# unsanitized build (the sanitizers' shadow memory is not the game's).
# usage: bench/hostile_saves.sh path/to/velmora
set -euo pipefail
bin=${1:?usage: hostile_saves.sh path/to/velmora}
limit_mb=64
extra_limit_ms=200
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export SDL_VIDEODRIVER=${SDL_VIDEODRIVER:-offscreen} SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}

n=$((8 * 1024 * 1024 - 64))
# {"talkLog": [n items]} with the item byte given in octal (CBOR).
many() {
    printf '\241\147talkLog\232\000\177\377\300' >"$1"
    head -c "$n" /dev/zero | tr '\0' "$2" >>"$1"
}
make_set() {
    local dir=$work/$1
    mkdir -p "$dir"
    for f in vexa_prim vexa_seco vexa_reserve1 vexa_reserve2; do
        case $1 in
            arrays) many "$dir/$f" '\200' ;;
            objects) many "$dir/$f" '\240' ;;
            texts) many "$dir/$f" '\140' ;;
            deep) head -c "$n" /dev/zero | tr '\0' '\201' >"$dir/$f" ;;
            oversize) truncate -s 60M "$dir/$f" ;;
            new) ;;
        esac
    done
}

status=0
base_ms=0
measure() {
    local set=$1
    make_set "$set"
    local start end
    start=$(date +%s%N)
    /usr/bin/time -v "$bin" --headless --frames 24 --storage "$work/$set" 2>"$work/time.txt" >/dev/null ||
        { cat "$work/time.txt" >&2; exit 1; }
    end=$(date +%s%N)
    local kb ms
    kb=$(sed -n 's/^[[:space:]]*Maximum resident set size (kbytes): //p' "$work/time.txt")
    ms=$(((end - start) / 1000000))
    [ "$set" = new ] && base_ms=$ms
    echo "start on $set save files: $((kb / 1024)) MB peak ($kb kB), $ms ms (new start $base_ms ms)"
    [ "$kb" -lt $((limit_mb * 1024)) ] || status=1
    [ $((ms - base_ms)) -lt $extra_limit_ms ] || status=1
}
for set in new arrays objects texts deep oversize; do measure "$set"; done
exit $status
