#!/usr/bin/env bash
# run.sh's display branch (wine_run_on_display, which run.sh calls when DISPLAY is usable) as a
# player meets it: a display of the test's own (a private virtual display as DISPLAY), a fresh
# prefix, and none of the test suite's Wine or font settings. The program's caption shows the
# cross of its close box, not the letter "r" that a text face draws in its place, and every face
# of the player's own font configuration stays. The window's picture is saved as
# WORK_DIR/display-window.png.
# Usage: display_run_test.sh WORK_DIR SOURCE_DIR LAUNCHER_EXE CLOSE_BOX_CHECK_EXE
set -uo pipefail
work=$1
source_dir=$2
launcher=$3
check=$4
rm -rf "$work"
mkdir -p "$work/program"
cp "$launcher" "$work/program/Launcher.exe"
printf '[General]\r\nWelcomeShown=1\r\n' >"$work/program/settings.ini"

unset WINEPREFIX WINEDEBUG WINEDLLOVERRIDES WINEARCH FONTCONFIG_FILE FONTCONFIG_PATH
. "$source_dir/scripts/wine-env.sh"
wine_virtual_display || { echo "FAIL: no virtual display could be started"; exit 1; }
prefix="$work/wineprefix-run"
stop() {
  WINEPREFIX="$prefix" "$WINESERVER_BIN" -k >/dev/null 2>&1
  kill "$VANTORIX_XVFB_PID" 2>/dev/null
  wait "$VANTORIX_XVFB_PID" 2>/dev/null
}
trap stop EXIT

# The fresh prefix, made through the branch, as run.sh's headless path leaves the same prefix:
# windows no window manager manages, whose captions Wine draws itself (this display has no
# window manager, which would draw them otherwise).
wine_run_on_display "$work" wineprefix-run reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f \
  </dev/null >"$work/prefix.log" 2>&1 || { echo "FAIL: the prefix could not be made"; exit 1; }
wine_run_on_display "$work" wineprefix-run "$work/program/Launcher.exe" </dev/null >"$work/launcher.log" 2>&1 &
program=$!
WINEPREFIX="$prefix" WINEDEBUG=-all "$WINE_BIN" "$check" Launcher "Z:$work/display-window.png" </dev/null
checked=$?
# The check closed the window; a program still running a minute later is ended.
for _ in $(seq 600); do kill -0 "$program" 2>/dev/null || break; sleep 0.1; done
kill -0 "$program" 2>/dev/null && WINEPREFIX="$prefix" "$WINESERVER_BIN" -k >/dev/null 2>&1
code=0
wait "$program" || code=$?

failures=0
[ "$checked" -eq 0 ] || { echo "FAIL: close_box_check exited $checked"; failures=1; }
[ "$code" -eq 0 ] || { echo "FAIL: Launcher.exe ended with exit code $code"; failures=1; }
# Every face of the player's own configuration is still there, and Marlett beside them.
own=$(fc-list : family | sort -u)
seen=$(FONTCONFIG_FILE="$work/fontconfig-display/fonts.conf" fc-list : family | sort -u)
hidden=$(comm -23 <(echo "$own") <(echo "$seen"))
[ -z "$hidden" ] || { echo "FAIL: the display branch hides the player's fonts: $hidden"; failures=1; }
grep -qx Marlett <<<"$seen" || { echo "FAIL: the display branch's faces lack Marlett"; failures=1; }
[ "$failures" -eq 0 ] && echo "the display branch draws the close box's cross ($work/display-window.png)"
exit "$failures"
