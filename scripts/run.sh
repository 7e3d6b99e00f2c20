#!/usr/bin/env bash
# Usage: scripts/run.sh [-DNAME=VALUE ...]
#
# Sets up, builds the Windows program in build/player and starts it under Wine on the user's
# display, with the user's own fonts and the faces the tests see (Marlett for the caption
# buttons, Liberation for the text). The build holds the options given and no others: each run
# configures afresh, so an option left out is not taken from an earlier run. A stop of the
# configure step or of the build is said again, one line each, as the log's last lines; a build
# that goes through ends with the SHA-256 of the image that the program was translated from.
#
# Without a display (a headless machine) the program runs on a private virtual display, as a first
# start from a fresh copy in build/player/first-start (the settings.ini beside the built
# Launcher.exe is left as it is): the painted launcher window with the first-run Welcome window
# over it is saved as build/player/launcher-window.png, the program is closed as a user would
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
if ! vantorix_configure_afresh --preset player "$@" >"$log" 2>&1; then
  cat "$log" >&2
  vantorix_say_stops run "$log"
  exit 1
fi
grep -E '^-- (Generated surfaces|Sound driver [A-Z] proof table):' "$log" || true
vantorix_build run "$log" cmake --build --preset player -j "$(nproc)" || exit 1
build="$root/build/player"
echo "run: $(vantorix_built_from "$build")"

exe="$build/launcher/Launcher.exe"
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
  code=0
  wine_run_on_display "$build" wineprefix-run "$exe" || code=$?
  echo "run: Launcher.exe ended with exit code $code"
  exit "$code"
fi

echo "run: no display; starting Launcher.exe on a private virtual display"
wine_env_start "$build" wineprefix-run
trap 'wine_env_stop; rm -f "$log"' EXIT
picture="$build/launcher-window.png"
rm -f "$picture"
first="$build/first-start"
rm -rf "$first"
mkdir -p "$first"
cp "$exe" "$first/"
"$WINE_BIN" "$first/Launcher.exe" &
launcher=$!
shot=0
"$WINE_BIN" "$build/launcher/tools/window_capture.exe" Launcher "Z:$picture" --close || shot=$?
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
