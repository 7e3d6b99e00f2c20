# Sourced by the scripts that run Windows executables: a private Wine prefix under the build
# folder, a virtual X display, a null ALSA device, and one wineserver kept alive for the run.
# Call wine_env_start BUILD_DIR [PREFIX_NAME] (default "wineprefix"), then wine_env_stop; or
# wine_run_on_display to run a program on the user's own display.

WINE_BIN=/usr/lib/wine/wine64
[ -x "$WINE_BIN" ] || WINE_BIN=$(command -v wine64 || command -v wine)
WINESERVER_BIN=/usr/lib/wine/wineserver64
[ -x "$WINESERVER_BIN" ] || WINESERVER_BIN=$(command -v wineserver)

# The prefix BUILD_DIR/PREFIX_NAME, quiet, without the runtimes a prefix would offer to download
# and without menu entries on the user's desktop.
wine_prefix() {
  export WINEPREFIX="$1/$2"
  export WINEDEBUG=-all
  export WINEDLLOVERRIDES="mscoree,mshtml=d;winemenubuilder.exe=d"
}

wine_env_start() {
  local build_dir=$1
  wine_prefix "$build_dir" "${2:-wineprefix}"
  export WINEARCH=win64
  # Sound goes to the ALSA null device, so DirectSound opens without hardware.
  export VANTORIX_ALSA_HOME="$build_dir/alsa-home"
  mkdir -p "$VANTORIX_ALSA_HOME"
  printf 'pcm.!default { type null }\nctl.!default { type hw card 0 }\n' > "$VANTORIX_ALSA_HOME/asoundrc"
  cat > "$VANTORIX_ALSA_HOME/alsa.conf" <<EOC
</usr/share/alsa/alsa.conf>
</$VANTORIX_ALSA_HOME/asoundrc>
EOC
  export ALSA_CONFIG_PATH="$VANTORIX_ALSA_HOME/alsa.conf"

  wine_fonts "$build_dir/fontconfig"
  wine_virtual_display

  mkdir -p "$WINEPREFIX"
  # One persistent wineserver, detached from this terminal.
  setsid "$WINESERVER_BIN" -p </dev/null >/dev/null 2>&1 &
  # Boot the prefix (creating it the first time) with no terminal attached, so the helper
  # processes Wine keeps running never hold a test's output pipes open.
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    "$WINE_BIN" wineboot -i </dev/null >/dev/null 2>&1 || true
  else
    "$WINE_BIN" wineboot </dev/null >/dev/null 2>&1 || true
  fi
  # Windows the display's window manager would manage: there is none, and Wine then waits two
  # seconds for every shown window to be unmapped. Unmanaged windows close at once.
  if ! grep -qs '"Managed"="N"' "$WINEPREFIX/user.reg"; then
    "$WINE_BIN" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f </dev/null >/dev/null 2>&1 || true
  fi
}

wine_env_stop() {
  "$WINESERVER_BIN" -k >/dev/null 2>&1 || true
  if [ -n "${VANTORIX_XVFB_PID:-}" ]; then
    kill "$VANTORIX_XVFB_PID" >/dev/null 2>&1 || true
    wait "$VANTORIX_XVFB_PID" 2>/dev/null || true
  fi
}

# The faces a prefix sees, all of them through the font configuration FOLDER/fonts.conf (made
# there and exported as FONTCONFIG_FILE): the Liberation faces, and Marlett, the glyphs of the
# caption buttons and scroll arrows (without it they show as "0 1 r"). This Wine loads none of
# fonts-wine's faces by itself and the prefix's Fonts folder stays empty, so Marlett is admitted
# alone from fonts-wine's folder; Tahoma and the others stay out, and "MS Shell Dlg" is drawn in
# Liberation Sans. With "own" the user's own configuration comes first (FONTCONFIG_FILE, else the
# system's), so their fonts stay too; without it these are the only faces, the same on every
# machine. A prefix keeps the faces it has seen once, so taking one away needs a fresh prefix.
wine_fonts() {
  local fonts=$1 before= after="  <config><rescan><int>0</int></rescan></config>"
  mkdir -p "$fonts/cache" "$fonts/faces"
  ln -sf /usr/share/wine/fonts/marlett.ttf "$fonts/faces/marlett.ttf"
  if [ "${2:-}" = own ]; then
    local file=${FONTCONFIG_FILE:-}
    [ -n "$file" ] && [ "$file" != "$fonts/fonts.conf" ] || file="${FONTCONFIG_PATH:-/etc/fonts}/fonts.conf"
    before="  <include ignore_missing=\"yes\">$file</include>"
    after=
  fi
  cat > "$fonts/fonts.conf" <<EOC
<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">
<fontconfig>
${before:+$before
}  <dir>/usr/share/fonts/truetype/liberation</dir>
  <dir>$fonts/faces</dir>
  <cachedir>$fonts/cache</cachedir>
${after:+$after
}</fontconfig>
EOC
  export FONTCONFIG_FILE="$fonts/fonts.conf"
}

# A virtual display on the first free number from 99, as DISPLAY; wine_env_stop stops it. A
# number another server took meanwhile is passed over.
wine_virtual_display() {
  local display=99
  for _ in $(seq 100); do
    while [ -e "/tmp/.X11-unix/X$display" ] || [ -e "/tmp/.X$display-lock" ]; do display=$((display + 1)); done
    Xvfb ":$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
    VANTORIX_XVFB_PID=$!
    for _ in $(seq 50); do
      [ -e "/tmp/.X11-unix/X$display" ] || ! kill -0 "$VANTORIX_XVFB_PID" 2>/dev/null && break
      sleep 0.1
    done
    sleep 0.2  # a server that found the number taken has ended by now
    if kill -0 "$VANTORIX_XVFB_PID" 2>/dev/null; then
      export DISPLAY=":$display"
      return 0
    fi
    display=$((display + 1))
  done
  return 1
}

# Runs a Windows program with its arguments on the user's display (DISPLAY) in the prefix
# BUILD_DIR/PREFIX_NAME, whose faces are the user's own and those of the test prefix
# (wine_fonts); the program's exit code. The caller's environment is left as it was.
wine_run_on_display() {
  local build_dir=$1 prefix=$2
  shift 2
  (
    wine_prefix "$build_dir" "$prefix"
    wine_fonts "$build_dir/fontconfig-display" own
    "$WINE_BIN" "$@"
  )
}
