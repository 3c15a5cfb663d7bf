#!/usr/bin/env bash
# scripts/screens.sh DIR: a PNG of every screen and popup of the game in DIR, at 640 x 960 and
# 1080 x 1920, for a person to look at. Builds the test programs that play the screens (test
# preset), then runs them with VELMORA_SHOTS=DIR: the day-1 gallery (tests/e2e/
# screen_gallery_test.cpp), the playthroughs and the screen tests that save their screens
# (the advert tests too: with VELMORA_SHOTS set they save theirs there).
# Files are named by scene and moment, with the screen as suffix where the test plays both.
set -euo pipefail

if [[ $# -ne 1 ]]; then
    echo "usage: scripts/screens.sh DIR" >&2
    exit 2
fi
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
mkdir -p "$1"
out="$(cd "$1" && pwd)"

# Each program, and the tests of it that take the shots (a gtest filter).
programs=(
    "e2e_screen_gallery_test:*"
    "e2e_story_road_test:*"
    "e2e_title_screen_test:*"
    "e2e_day1_road_test:*"
    "e2e_meeting_playthrough_test:*Day1Perfect*:*Day2Debate*"
    "e2e_final_meeting_playthrough_test:*"
    "e2e_final_meeting_bad_ends_test:*"
    "e2e_album_replay_test:*"
    "e2e_first_day_playthrough_test:*WithAdverts*"
    "e2e_advert_screens_test:*"
    "meeting_end_scene_test:*"
    "meeting_true_end_scene_test:*"
    "story_header_log_test:*"
    "story_record_view_test:*"
    "story_review_request_test:*"
    "story_story_view_test:*"
    "system_setting_controller_test:*"
)

cd "$root"
scripts/install-deps.sh
cmake --preset test >/dev/null
targets=()
for p in "${programs[@]}"; do targets+=("${p%%:*}"); done
cmake --build --preset test -j "${JOBS:-6}" --target "${targets[@]}"

failed=0
run() {
    local name="$1" filter="$2"
    shift 2
    if ! env VELMORA_SHOTS="$out" "$@" "build/test/$name" --gtest_filter="$filter" >"$out/.log" 2>&1; then
        echo "screens: $name failed (its log: $out/$name.log)" >&2
        cp "$out/.log" "$out/$name.log"
        failed=1
    fi
}
for p in "${programs[@]}"; do
    name="${p%%:*}"
    run "$name" "${p#*:}"
done
# The meeting playthrough plays one screen a run: once more on the tall phone.
run e2e_meeting_playthrough_test "*Day1Perfect*:*Day2Debate*" VELMORA_SHOTS_ANDROID=1
rm -f "$out/.log"

echo "screens: $(find "$out" -maxdepth 1 -name '*.png' | wc -l) pictures in $out"
exit "$failed"
