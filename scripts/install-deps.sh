#!/usr/bin/env bash
# Installs the Debian packages the build needs, only when one is missing.
set -euo pipefail
pkgs=(cmake ninja-build g++ pkg-config
      libsdl2-dev libsdl2-mixer-dev libsdl2-image-dev libfreetype-dev
      nlohmann-json3-dev libcurl4-openssl-dev libcpp-httplib-dev
      libfontconfig-dev libpng-dev liblitehtml-dev fonts-noto-cjk
      libgtest-dev libgmock-dev libbenchmark-dev libx11-dev
      # only for the tests: the window smoke test's virtual X server and mouse
      xvfb xdotool)
# Only for scripts/fuzz.sh (libFuzzer comes with clang), not for CI.
if [ "${VELMORA_WITH_CLANG:-0}" = 1 ]; then pkgs+=(clang libclang-rt-14-dev); fi
# Only for scripts/window.sh (its screenshots), not for CI.
if [ "${VELMORA_WITH_WINDOW_TOOLS:-0}" = 1 ]; then pkgs+=(imagemagick); fi
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
echo "installing: ${missing[*]}"
sudo_cmd=()
[ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
"${sudo_cmd[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
