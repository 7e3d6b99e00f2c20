#!/usr/bin/env bash
# Installs every package the two builds and their tests need. Quick when all are present.
set -euo pipefail

packages=(
  cmake ninja-build g++ ccache
  googletest libgtest-dev libbenchmark-dev
  g++-mingw-w64-x86-64
  wine64 xvfb cc65
  clang libfuzzer-14-dev
  libglpk-dev
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "setup: installing ${missing[*]}"
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -q
"${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
