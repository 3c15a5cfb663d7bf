#!/usr/bin/env bash
# Builds the release preset and runs every budget's benchmark, one line per budget:
#   name budget measured verdict
# verdict: met, missed, absent (the benchmark is not built on this branch) or error (it ran
# but gave no figure). Exits 1 when a budget is missed or a benchmark gives no figure.
# Figures are the median over a benchmark's repetitions where it repeats. The machine's load
# moves them: run it on a quiet machine before reading a miss as a regression.
#   scripts/budgets.sh              build, then measure
#   scripts/budgets.sh --no-build   measure what build/release holds
set -uo pipefail

cd "$(dirname "$0")/.."
root=$(pwd)
bin="$root/build/release"

if [[ "${1:-}" != "--no-build" ]]; then
    [[ -f /work/buildenv.sh ]] && source /work/buildenv.sh
    { cmake --preset release && cmake --build --preset release -j 6; } >&2 || { echo "budgets: the release build failed" >&2; exit 1; }
fi

out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
failed=0

# run NAME BINARY WRAPPER [ARGS...]: the benchmark's JSON report as $out/NAME.json (none when
# the binary is not built).
run() {
    local name=$1 exe=$2 wrapper=$3
    shift 3
    [[ -x "$bin/$exe" ]] || return 0
    "$wrapper" "$bin/$exe" "$@" --benchmark_format=json >"$out/$name.json" 2>"$out/$name.err" ||
        { echo "budgets: $exe ended with an error:" >&2; tail -5 "$out/$name.err" >&2; }
}
plain() { "$@"; }
under_x() {
    if command -v xvfb-run >/dev/null; then xvfb-run -a "$@"; else "$@"; fi
}

# figure NAME REGEX FIELD: FIELD of the run whose name matches REGEX (its median aggregate
# when the benchmark repeats).
figure() {
    [[ -s "$out/$1.json" ]] || return 0
    jq -r --arg re "$2" --arg f "$3" '
        [.benchmarks[] | select((.run_name // .name) | test($re))] as $all
        | ($all | map(select(.run_type == "aggregate" and .aggregate_name == "median"))) as $med
        | (if ($med | length) > 0 then $med[0] else ($all | map(select(.run_type != "aggregate")))[0] end)
        | .[$f] // empty' "$out/$1.json" 2>/dev/null
}

# row LABEL BUDGET BENCH EXE REGEX FIELD: one budget line; the figure must not exceed BUDGET.
row() {
    local label=$1 budget=$2 bench=$3 exe=$4 re=$5 field=$6 value verdict
    if [[ ! -x "$bin/$exe" ]]; then
        printf '%-40s %8s %10s %s\n' "$label" "$budget" "-" absent
        return
    fi
    value=$(figure "$bench" "$re" "$field")
    if [[ -z "$value" ]]; then
        verdict=error
        value="-"
        failed=1
    elif awk -v v="$value" -v b="$budget" 'BEGIN { exit !(v <= b) }'; then
        verdict=met
        value=$(printf '%.3g' "$value")
    else
        verdict=missed
        value=$(printf '%.3g' "$value")
        failed=1
    fi
    printf '%-40s %8s %10s %s\n' "$label" "$budget" "$value" "$verdict"
}

echo "budgets: running the benchmarks (a few minutes)" >&2
# Frame benchmarks run three times; their median is what counts.
run story story_screens_bench plain --benchmark_repetitions=3
run room room_scene_bench plain --benchmark_filter=RoomTalkFrame --benchmark_repetitions=3
run talk render_frame_bench plain --benchmark_filter=TalkScreenFrame
run meeting meeting_frame_bench plain --benchmark_repetitions=3
run adverts advert_frame_bench plain --benchmark_filter=FrameWith --benchmark_repetitions=3
run step talk_step_bench plain --benchmark_filter=RoomTalkStep
run script script_parse_bench plain
run start startup_bench plain
run memory whole_story_memory_bench plain
run xstart x_startup_bench under_x

printf '%-40s %8s %10s %s\n' name budget measured verdict
# Frames: p95 at the phone's 1080 x 1920, mean at 640 x 960 (ms).
for posts in 50 200 1000; do
    row "chat_frame_${posts}_posts_1080x1920_p95_ms" 4.2 story story_screens_bench "^BM_PhoneChat/w:1080/h:1920/posts:$posts/" p95_ms
    row "chat_frame_${posts}_posts_640x960_mean_ms" 2 story story_screens_bench "^BM_PhoneChat/w:640/h:960/posts:$posts/" mean_ms
done
row floor_coasting_1080x1920_p95_ms 4.2 story story_screens_bench '^BM_FloorMapCoasting/1080/1920' p95_ms
row floor_coasting_640x960_mean_ms 2 story story_screens_bench '^BM_FloorMapCoasting/640/960' mean_ms
row room_talk_frame_1080x1920_p95_ms 4.2 room room_scene_bench '^BM_RoomTalkFrame_1080x1920' p95_ms
row room_talk_frame_640x960_mean_ms 2 room room_scene_bench '^BM_RoomTalkFrame_640x960' mean_ms
row talk_screen_frame_1080x1920_p95_ms 4.2 talk render_frame_bench '^BM_TalkScreenFrame/1080/1920' p95_ms
row talk_screen_frame_640x960_mean_ms 2 talk render_frame_bench '^BM_TalkScreenFrame/640/960' mean_ms
row meeting_cut_in_frame_1080x1920_p95_ms 4.2 meeting meeting_frame_bench '^BM_MeetingFrameDuringDebate/1080/1920' p95_ms
row meeting_cut_in_frame_640x960_mean_ms 2 meeting meeting_frame_bench '^BM_MeetingFrameDuringDebate/640/960' mean_ms
row advert_frame_1080x1920_p95_ms 4.2 adverts advert_frame_bench '^BM_FrameWithTwoBannersAndTheInterstitial/1080/1920' p95_ms
row advert_frame_640x960_mean_ms 2 adverts advert_frame_bench '^BM_FrameWithTwoBannersAndTheInterstitial/640/960' mean_ms
# Chat layout: 200 posts within 4 ms and linear (50 and 1,000 posts in proportion).
row chat_layout_50_posts_ms 1 story story_screens_bench '^BM_LayOutChat/posts:50$' real_time
row chat_layout_200_posts_ms 4 story story_screens_bench '^BM_LayOutChat/posts:200$' real_time
row chat_layout_1000_posts_ms 20 story story_screens_bench '^BM_LayOutChat/posts:1000$' real_time
# The talk step in the room with its save (us).
row room_talk_step_p95_us 20 step talk_step_bench '^BM_RoomTalkStep/typed:1/' p95_us
row room_talk_tap_while_typing_p95_us 20 step talk_step_bench '^BM_RoomTalkStep/typed:0/' p95_us
# Script loading against a plain json parse of the same files, at 1, 4 and 16 times the story.
for times in 1 4 16; do
    row "script_load_${times}x_story_ratio" 1.2 script script_parse_bench "^BM_ScriptParse/times:$times/" ratio
done
# Start to the first presented frame (ms), headless and in an offscreen window.
row start_headless_ms 20 start startup_bench '^BM_StartToFirstFrame/window:0/' median_ms
row start_window_offscreen_ms 50 start startup_bench '^BM_StartToFirstFrame/window:1/' median_ms
row start_window_x_server_ratio 1.2 xstart x_startup_bench . ratio_to_bare_sdl
# Peak memory of the whole story with the local app server's adverts (MB).
row whole_story_peak_headless_mb 64 memory whole_story_memory_bench . peak_mb_headless
row whole_story_peak_window_mb 64 memory whole_story_memory_bench . peak_mb_window

# Growth without a budget of its own: the save's encoding against its size.
if [[ -x "$bin/flush_bench" ]]; then
    "$bin/flush_bench" --benchmark_filter=EncodeBySize --benchmark_format=json 2>/dev/null |
        jq -r '.benchmarks[] | "save_encode_\(.save_kb | floor)_kb_us \(.real_time | . * 1000 | round / 1000) us (\(.per_kb * 1e6 | . * 1000 | round / 1000) us per KB)"' |
        sed 's/^/growth: /' >&2
fi

exit "$failed"
