# Shared shell functions: the Wine prefix, the X display and the wineserver of a build tree.
# Sourced by tools/test, tools/demo, tools/wine-run and the CTest wrapper.

orva_abs() { mkdir -p "$1" && (cd "$1" && pwd); }

orva_wine_env() {  # BUILD
  set -- "$(orva_abs "$1")"
  export WINEPREFIX="$1/wineprefix"
  export WINEARCH=win64
  export WINEDEBUG="${ORVA_WINEDEBUG:--all}"
  export WINEDLLOVERRIDES="mscoree,mshtml="
  export ORVA_BUILD="$1"
}

# A display for Wine: the caller's if it has one, else the Xvfb of the build tree
# (started by orva_env_up, or here on demand for a lone tools/wine-run).
orva_need_display() {  # BUILD
  set -- "$(orva_abs "$1")"
  if [ -n "${DISPLAY:-}" ]; then return 0; fi
  if [ -f "$1/.xvfb-display" ]; then
    local d; d=$(cat "$1/.xvfb-display")
    if [ -e "/tmp/.X11-unix/X${d#:}" ]; then export DISPLAY="$d"; return 0; fi
  fi
  orva_start_xvfb "$1" >/dev/null
  export DISPLAY="$(cat "$1/.xvfb-display")"
}

orva_start_xvfb() {  # BUILD -> writes BUILD/.xvfb-display and BUILD/.xvfb-pid
  local n=90
  while [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ]; do n=$((n+1)); done
  setsid Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp </dev/null >"$1/xvfb.log" 2>&1 &
  echo $! >"$1/.xvfb-pid"
  echo ":$n" >"$1/.xvfb-display"
  local i
  for i in $(seq 1 100); do
    [ -e "/tmp/.X11-unix/X$n" ] && break
    sleep 0.1
  done
  echo ":$n"
}

# Brings up the display, the prefix (made once per build tree) and one persistent wineserver.
orva_env_up() {  # BUILD
  local build; build=$(orva_abs "$1")
  orva_wine_env "$build"
  if [ -z "${DISPLAY:-}" ]; then
    orva_start_xvfb "$build" >/dev/null
    export DISPLAY="$(cat "$build/.xvfb-display")"
    ORVA_STARTED_XVFB=1
  fi
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    echo "== creating the Wine prefix $WINEPREFIX (once per build tree)"
    timeout 180 wineboot -u </dev/null >"$build/wineboot.log" 2>&1 || true
    # wineboot leaves the prefix's service processes behind; end them so the
    # registry is written out and the persistent server below starts clean.
    timeout 20 wineserver -w || wineserver -k || true
  fi
  setsid wineserver -p </dev/null >/dev/null 2>&1 &
  ORVA_STARTED_WINESERVER=1
  # Start the prefix's service processes now, detached from our output: the
  # first program would otherwise pass them its stdout, and a caller reading
  # that pipe (CTest) would wait for them for as long as the server lives.
  timeout 120 wine cmd.exe /c exit </dev/null >>"$build/wineboot.log" 2>&1 || true
  # Unmanaged windows: without a window manager on Xvfb, Wine otherwise waits
  # about two seconds on every managed window it hides.
  if [ ! -f "$WINEPREFIX/.orva-unmanaged" ]; then
    timeout 60 wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f \
      </dev/null >>"$build/wineboot.log" 2>&1 && touch "$WINEPREFIX/.orva-unmanaged"
  fi
  export ORVA_WINE_UP="$build"
}

orva_env_down() {  # BUILD
  local build; build=$(orva_abs "$1")
  if [ -n "${ORVA_STARTED_WINESERVER:-}" ]; then
    WINEPREFIX="$build/wineprefix" wineserver -k >/dev/null 2>&1 || true
  fi
  if [ -n "${ORVA_STARTED_XVFB:-}" ] && [ -f "$build/.xvfb-pid" ]; then
    kill "$(cat "$build/.xvfb-pid")" >/dev/null 2>&1 || true
    rm -f "$build/.xvfb-pid" "$build/.xvfb-display"
  fi
}
