#!/usr/bin/env bash
# Builds one fuzz target with clang and libFuzzer and runs it for a while.
#   scripts/fuzz.sh NAME SECONDS [libFuzzer options...]
# NAME is a file tests/fuzz/NAME_fuzz.cpp (save_loader, script_loader, story_check, talk_engine,
# web_page, ad_replies). New inputs go to build/fuzz/corpus/NAME (the seeds stay as they are); a crash
# leaves its input as build/fuzz/crash-* for a test or a seed file.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ $# -lt 2 ]; then
  echo "usage: scripts/fuzz.sh NAME SECONDS [libFuzzer options...]" >&2
  exit 2
fi
name=$1 seconds=$2
shift 2
command -v clang++ >/dev/null || VELMORA_WITH_CLANG=1 scripts/install-deps.sh
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "${FUZZ_JOBS:-3}" --target "${name}_fuzz"
work=build/fuzz/corpus/$name
mkdir -p "$work"
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1}
exec "build/fuzz/${name}_fuzz" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
  -max_len=16384 -print_final_stats=1 -artifact_prefix=build/fuzz/ "$@" "$work" "tests/fuzz/corpus/$name"
