#!/usr/bin/env bash
# Usage: scripts/run.sh [-DNAME=VALUE ...]
#
# Sets up, builds the Windows program and starts it under Wine on the user's display. A stop of
# the configure step or of the build is said again, one line each, as the log's last lines.
#
# Without a display (a headless machine) the program runs on a private virtual display, as a first
# start from a fresh copy in build/windows/first-start (the settings.ini beside the built
# Launcher.exe is left as it is): the painted launcher window with the first-run Welcome window
# over it is saved as build/windows/launcher-window.png, the program is closed as a user would
# close it (so the copy's settings.ini is written) and the display is stopped again.
#
#   -DNAME=VALUE  passed to cmake's configure step, for example
#                 -DVANTORIX_ROM=/path/to/image.sfc (a relative path is taken from the folder
#                 where the command was typed)
#   -h, --help    this text
set -euo pipefail
. "$(dirname "$0")/lib/usage.sh"
vantorix_help "$0" "$@"
vantorix_cmake_args "$0" "$@"
. "$(dirname "$0")/lib/build-stops.sh"
vantorix_enter_root
root=$(pwd)

./scripts/setup.sh

# The configure step's own summary: which surfaces and proof tables lack their inputs.
log=$(mktemp)
trap 'rm -f "$log"' EXIT
if ! vantorix_configure --preset windows "$@" >"$log" 2>&1; then
  cat "$log" >&2
  vantorix_say_stops run "$log"
  exit 1
fi
grep -E '^-- (Generated surfaces|Sound driver [A-Z] proof table):' "$log" || true
vantorix_build run "$log" cmake --build --preset windows -j "$(nproc)" --target Launcher window_capture || exit 1

exe="$root/build/windows/launcher/Launcher.exe"
. scripts/wine-env.sh

# A display is usable when DISPLAY is set and, for a local one, its socket exists.
display_usable() {
  [ -n "${DISPLAY:-}" ] || return 1
  if [[ "$DISPLAY" =~ ^:([0-9]+) ]]; then
    [ -S "/tmp/.X11-unix/X${BASH_REMATCH[1]}" ] || return 1
  fi
  return 0
}

if display_usable; then
  export WINEPREFIX="$root/build/windows/wineprefix-run"
  export WINEDEBUG=-all
  export WINEDLLOVERRIDES="mscoree,mshtml=d;winemenubuilder.exe=d"
  code=0
  "$WINE_BIN" "$exe" || code=$?
  echo "run: Launcher.exe ended with exit code $code"
  exit "$code"
fi

echo "run: no display; starting Launcher.exe on a private virtual display"
wine_env_start "$root/build/windows" wineprefix-run
trap 'wine_env_stop; rm -f "$log"' EXIT
picture="$root/build/windows/launcher-window.png"
rm -f "$picture"
first="$root/build/windows/first-start"
rm -rf "$first"
mkdir -p "$first"
cp "$exe" "$first/"
"$WINE_BIN" "$first/Launcher.exe" &
launcher=$!
shot=0
"$WINE_BIN" "$root/build/windows/launcher/tools/window_capture.exe" Launcher "Z:$picture" --close || shot=$?
code=0
if [ "$shot" -eq 1 ]; then
  echo "run: the Launcher window did not appear" >&2
  kill "$launcher" 2>/dev/null || true
fi
wait "$launcher" || code=$?
if [ "$shot" -eq 0 ]; then
  echo "run: the launcher window as painted: $picture"
fi
echo "run: Launcher.exe ended with exit code $code"
[ "$shot" -eq 0 ] && [ "$code" -eq 0 ]
