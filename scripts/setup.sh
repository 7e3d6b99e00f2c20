#!/usr/bin/env bash
# Usage: scripts/setup.sh [--help]
#
# Installs every package that the builds, the tests and the run command use, each named here
# (installed without recommends, so nothing is present only because another package wanted it),
# with apt-get (through sudo when not run as root). Quick when all are present. The other
# scripts run it first.
set -euo pipefail
. "$(dirname "$0")/lib/usage.sh"
vantorix_help "$0" "$@"
[ $# -eq 0 ] || vantorix_refuse "$0" "unknown option: $1"

packages=(
  # The native builds, their tests and benchmarks.
  cmake ninja-build g++ ccache
  googletest libgtest-dev libbenchmark-dev
  # The test cartridges (ca65, ld65) and the synthetic image's integer program.
  cc65 libglpk-dev
  # The fuzz build.
  clang libfuzzer-14-dev libclang-rt-14-dev
  # The Windows build: the posix-thread compilers, windres and objdump.
  g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
  # Wine and what its X11 and sound drivers load at run time.
  wine64 libwine libasound2 libx11-6 libxext6 libxrender1 libxrandr2 libxi6 libxcursor1
  libxfixes3 libxcomposite1 libxinerama1 libxxf86vm1
  # The virtual display and the fonts the Windows tests see (scripts/wine-env.sh admits only
  # these, and run.sh adds them to the player's own): Liberation for every face, and
  # fonts-wine's Marlett for the caption buttons; fc-list for the display test.
  xvfb fontconfig fonts-wine fonts-liberation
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
