#!/usr/bin/env bash
# Sets up, builds the Windows program and starts it under Wine on the user's display.
# Extra arguments go to cmake's configure step (for example -DVANTORIX_ROM=/path/to/image.sfc).
#
# Without a display (a headless machine) the program runs on a private virtual display: the
# painted launcher window is saved as build/windows/launcher-window.png, the program is closed
# as a user would close it (so settings.ini is written) and the display is stopped again.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

./scripts/setup.sh

# The configure step's own summary: which surfaces and proof tables lack their inputs.
log=$(mktemp)
trap 'rm -f "$log"' EXIT
if ! cmake --preset windows "$@" >"$log" 2>&1; then
  cat "$log" >&2
  exit 1
fi
grep -E '^-- (Generated surfaces|Sound driver [A-Z] proof table):' "$log" || true
# A stop of the tools that work from the image is said again as the build log's last lines,
# where a player finds it.
if ! cmake --build --preset windows -j "$(nproc)" --target Launcher window_capture 2>&1 | tee "$log"; then
  stop=$(awk '/^(recomp: |this image is not the one|driver_a_extract: |smp_proof_table: |music data: )/ { keep = 1; print; next }
              keep && /^  / { print; next } { keep = 0 }' "$log")
  if [ -n "$stop" ]; then
    echo "run: the build stopped:" >&2
    echo "$stop" >&2
  fi
  exit 1
fi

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
"$WINE_BIN" "$exe" &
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
