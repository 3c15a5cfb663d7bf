#!/usr/bin/env bash
# scripts/window.sh: plays the game's real window by hand on a virtual X server, the mouse
# driven by xdotool. X and Y are the window's own pixels (0 0 at its top left; a scaled
# window such as 1080x1920's is 540 x 960). Needs the release build (scripts/run.sh makes it).
#   start [game options]      the X server and the game on it, from a fresh storage folder
#   tap X Y                   a left click
#   drag X0 Y0 X1 Y1 [STEPS]  press, move in STEPS (10) moves, release (may end outside)
#   shot FILE.png             the window's picture (ImageMagick's import)
#   log                       the game's output so far
#   stop                      ends the game and the X server
# State, the game's output and its sound (SDL's disk driver, raw 16-bit stereo) live in
# VELMORA_WINDOW_DIR (/tmp/velmora-window); the display is VELMORA_DISPLAY (:77).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
dir="${VELMORA_WINDOW_DIR:-/tmp/velmora-window}"
export DISPLAY="${VELMORA_DISPLAY:-:77}"

usage() {
    sed -n '2,12p' "${BASH_SOURCE[0]}" | sed 's/^# \{0,1\}//' >&2
    exit 2
}

# The game's window, waited for up to 10 s.
window() {
    local w=""
    for _ in $(seq 100); do
        w="$(xdotool search --pid "$(cat "$dir/game.pid")" 2>/dev/null | head -1 || true)"
        [[ -n "$w" ]] && break
        sleep 0.1
    done
    [[ -n "$w" ]] || { echo "window.sh: no game window on $DISPLAY" >&2; exit 1; }
    echo "$w"
}

# Moves the pointer to window pixel X Y (a point outside the window is allowed).
moveTo() {
    local X Y WIDTH HEIGHT SCREEN WINDOW
    eval "$(xdotool getwindowgeometry --shell "$(window)")"
    xdotool mousemove -- $((X + $1)) $((Y + $2))
}

# Ends the game, then the X server, each waited for (up to 5 s), so a start right after
# finds the display free and no old game writing into the folder.
stopAll() {
    local pid
    for p in game xvfb; do
        if [[ -f "$dir/$p.pid" ]]; then
            pid="$(cat "$dir/$p.pid")"
            kill "$pid" 2>/dev/null || true
            for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
            rm -f "$dir/$p.pid"
        fi
    done
}

[[ $# -ge 1 ]] || usage
cmd="$1"
shift
case "$cmd" in
    start)
        VELMORA_WITH_WINDOW_TOOLS=1 "$root/scripts/install-deps.sh"
        [[ -x "$root/build/release/velmora" ]] || { echo "window.sh: build the release preset first" >&2; exit 1; }
        stopAll
        rm -rf "$dir"
        mkdir -p "$dir/storage"
        Xvfb "$DISPLAY" -screen 0 1280x1024x24 >"$dir/xvfb.log" 2>&1 &
        echo $! >"$dir/xvfb.pid"
        up=""
        for _ in $(seq 50); do xdotool getdisplaygeometry >/dev/null 2>&1 && { up=1; break; }; sleep 0.1; done
        [[ -n "$up" ]] || { echo "window.sh: the X server on $DISPLAY did not start (see $dir/xvfb.log)" >&2; exit 1; }
        SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$dir/sound.raw" \
            "$root/build/release/velmora" --storage "$dir/storage" "$@" >"$dir/game.log" 2>&1 &
        echo $! >"$dir/game.pid"
        window >/dev/null
        ;;
    tap)
        [[ $# -eq 2 ]] || usage
        moveTo "$1" "$2"
        xdotool click 1
        ;;
    drag)
        [[ $# -ge 4 ]] || usage
        steps="${5:-10}"
        moveTo "$1" "$2"
        xdotool mousedown 1
        for i in $(seq 1 "$steps"); do
            moveTo $(($1 + ($3 - $1) * i / steps)) $(($2 + ($4 - $2) * i / steps))
            sleep 0.03
        done
        xdotool mouseup 1
        ;;
    shot)
        [[ $# -eq 1 ]] || usage
        eval "$(xdotool getwindowgeometry --shell "$(window)")"
        import -window root -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage "$1"
        ;;
    log) cat "$dir/game.log" ;;
    stop) stopAll ;;
    *) usage ;;
esac
