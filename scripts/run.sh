#!/usr/bin/env bash
# Installs what is missing, builds the game and opens its window. Options go to the game.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake --preset release
cmake --build --preset release -j "$(nproc)" --target velmora
exec build/release/velmora "$@"
