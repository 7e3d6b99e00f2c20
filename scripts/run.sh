#!/usr/bin/env bash
# Sets up, builds the Windows program and starts it under Wine.
# Extra arguments go to cmake's configure step (for example -DVANTORIX_ROM=/path/to/image.sfc).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

./scripts/setup.sh
cmake --preset windows "$@" >/dev/null
cmake --build --preset windows -j "$(nproc)"

exe="$root/build/windows/launcher/Launcher.exe"
if [ ! -f "$exe" ]; then
  echo "run: Launcher.exe is not part of this build yet; the libraries and tests are built." >&2
  exit 1
fi
. scripts/wine-env.sh
export WINEPREFIX="$root/build/windows/wineprefix-run"
"$WINE_BIN" "$exe"
