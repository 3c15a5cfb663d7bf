#!/usr/bin/env bash
# Checks the story's script files (textfile/) against their readers and the package's assets.
# Usage: scripts/check-story.sh [PACKAGE_FOLDER]   (default: this repository)
# Prints one fault a line, "<file>: <record path>: <what>", and exits 1 when there is any.
# Builds the small check_story program first (in build/release, or $VELMORA_BUILD_DIR).
set -euo pipefail
repo="$(cd "$(dirname "$0")/.." && pwd)"
build="${VELMORA_BUILD_DIR:-$repo/build/release}"
if [[ ! -f "$build/CMakeCache.txt" ]]; then
  if [[ "$build" == "$repo/build/release" ]]; then
    (cd "$repo" && cmake --preset release >/dev/null)
  else
    cmake -S "$repo" -B "$build" -G Ninja -DVELMORA_TESTS=OFF -DVELMORA_BENCH=OFF >/dev/null
  fi
fi
if ! log="$(cmake --build "$build" --target check_story -j 3 2>&1)"; then
  echo "$log" >&2
  exit 2
fi
exec "$build/check_story" "$(cd "${1:-$repo}" && pwd)"
