# Sourced by the scripts that run Windows executables: a private Wine prefix under the build
# folder, a virtual X display, a null ALSA device, and one wineserver kept alive for the run.
# Call wine_env_start BUILD_DIR [PREFIX_NAME] (default "wineprefix"), then wine_env_stop.

WINE_BIN=/usr/lib/wine/wine64
[ -x "$WINE_BIN" ] || WINE_BIN=$(command -v wine64 || command -v wine)
WINESERVER_BIN=/usr/lib/wine/wineserver64
[ -x "$WINESERVER_BIN" ] || WINESERVER_BIN=$(command -v wineserver)

wine_env_start() {
  local build_dir=$1
  export WINEPREFIX="$build_dir/${2:-wineprefix}"
  export WINEDEBUG=-all
  export WINEDLLOVERRIDES="mscoree,mshtml=d;winemenubuilder.exe=d"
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

  # The same fonts on every machine, all of them through this configuration: the Liberation
  # faces, and Marlett, the glyphs of the caption buttons and scroll arrows (without it they show
  # as "0 1 r"). This Wine loads none of fonts-wine's faces by itself and the prefix's Fonts
  # folder stays empty, so Marlett is admitted alone from fonts-wine's folder; Tahoma and the
  # others stay out, and "MS Shell Dlg" is drawn in Liberation Sans. A prefix keeps the faces it
  # has seen once, so a change here needs a fresh prefix.
  local fonts="$build_dir/fontconfig"
  mkdir -p "$fonts/cache" "$fonts/faces"
  ln -sf /usr/share/wine/fonts/marlett.ttf "$fonts/faces/marlett.ttf"
  cat > "$fonts/fonts.conf" <<EOC
<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">
<fontconfig>
  <dir>/usr/share/fonts/truetype/liberation</dir>
  <dir>$fonts/faces</dir>
  <cachedir>$fonts/cache</cachedir>
  <config><rescan><int>0</int></rescan></config>
</fontconfig>
EOC
  export FONTCONFIG_FILE="$fonts/fonts.conf"

  # A virtual display for windowed tests.
  local display=99
  while [ -e "/tmp/.X11-unix/X$display" ] || [ -e "/tmp/.X$display-lock" ]; do display=$((display + 1)); done
  Xvfb ":$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
  VANTORIX_XVFB_PID=$!
  export DISPLAY=":$display"
  for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X$display" ] && break; sleep 0.1; done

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
