# Sourced by the scripts that run Windows programs: the Wine environment of
# one build tree. Usage: sy_wine_env <build-dir>
sy_wine_env() {
  local build_dir
  build_dir=$(cd "$1" && pwd)
  export WINEPREFIX="${SY_WINEPREFIX:-$build_dir/wineprefix}"
  export WINEARCH=win64
  export WINEDEBUG=-all
  # The ANSI code page of zh_CN is 936 (GBK), the users' own. Tests that
  # show the programs behave the same elsewhere name another locale, such as
  # C.UTF-8 (code page 1252, as on an English Windows).
  export LC_ALL="${SY_WINE_LOCALE:-zh_CN.UTF-8}"
  # A build tree's prefixes (one per Wine setup, cmake/sy_testing.cmake) are
  # copies of one made for their locale: copying costs a small part of the
  # CPU of making one. Wine writes some locale-dependent settings only when
  # it makes a prefix (the system fonts' character set and size in
  # Control Panel\Desktop\WindowMetrics) and does not change them when
  # started in another locale, so each locale has a template of its own.
  SY_WINE_TEMPLATE=""
  if [ -f "$build_dir/CMakeCache.txt" ] && [ "${WINEPREFIX%/*}" = "$build_dir" ]; then
    SY_WINE_TEMPLATE="$build_dir/wineprefix-template-$LC_ALL"
  fi
  # No Mono or Gecko installer dialogs while the prefix is created.
  export WINEDLLOVERRIDES="mscoree,mshtml="
  export WINELOADER=/usr/lib/wine/wine64
  export SY_WINE=/usr/lib/wine/wine64
  export SY_WINESERVER=/usr/lib/wine/wineserver
}

# The settings a prefix is made with, as a registry file (UTF-16, as reg.exe
# reads names that are not ASCII): those of every prefix of its locale, then
# its own. Usage: sy_prefix_settings [own]  (own: its own ones only)
sy_prefix_settings() {
  printf 'Windows Registry Editor Version 5.00\r\n\r\n'
  [ "${1:-}" = own ] || sy_prefix_locale_settings
  sy_prefix_own_settings
}
sy_prefix_locale_settings() {
  local face name
  # Without a window manager under Xvfb, managed windows make every close
  # wait about two seconds.
  printf '[HKEY_CURRENT_USER\\Software\\Wine\\X11 Driver]\r\n"Managed"="N"\r\n\r\n'
  # One known font for every window, so text widths are the same on every
  # run. fc-match names it in the locale's language, as Wine knows it there.
  face=$(fc-match -f '%{family[0]}' 'WenQuanYi Micro Hei' 2>/dev/null || echo 'WenQuanYi Micro Hei')
  printf '[HKEY_CURRENT_USER\\Software\\Wine\\Fonts\\Replacements]\r\n'
  for name in 宋体 SimSun 新宋体 NSimSun; do
    printf '"%s"="%s"\r\n' "$name" "$face"
  done
  printf '\r\n'
}
# Nothing for a prefix like every other of its locale.
sy_prefix_own_settings() {
  # A display of another scale (SY_WINE_LOGPIXELS, e.g. 144 for 150 %):
  # Wine 8 takes the DPI from here, as its winecfg sets it.
  if [ -n "${SY_WINE_LOGPIXELS:-}" ]; then
    printf '[HKEY_CURRENT_USER\\Control Panel\\Desktop]\r\n"LogPixels"=dword:%08x\r\n\r\n' "$SY_WINE_LOGPIXELS"
  fi
}

# One step of making a prefix. A step that fails says which it was and what
# it printed: under set -e the calling script would otherwise end without a
# word, and its test with it. An import writes the same values each time, so
# it may be tried again: on a loaded machine, a registry step of a new prefix
# has now and then ended with status 1.
sy_prefix_step() {
  local what=$1 tries=$2 status out text try
  shift 2
  for ((try = 1; try <= tries; ++try)); do
    status=0
    out=$("$@" 2>&1) || status=$?
    [ "$status" != 0 ] || return 0
    echo "making the Wine prefix $WINEPREFIX: $what failed (exit $status, try $try of $tries)${out:+, printing:}" >&2
    # Wine's console programs print in the prefix's code page: GBK in zh_CN.
    text=$(printf '%s' "$out" | iconv -f GBK -t UTF-8 2>/dev/null) || text=$out
    [ -z "$text" ] || printf '%s\n' "$text" | sed 's/^/  /' >&2
    ((try == tries)) || sleep 1  # whatever was starting gets a moment
  done
  return "$status"
}

# Wine draws the caption buttons (close, minimise, maximise) with its own
# Marlett font, which Debian ships in fonts-wine (/usr/share/wine/fonts).
# Debian 12's Wine does not load the fonts of that folder, so the prefix gets
# the font where Windows keeps its fonts; without it every close button is
# drawn as the letter "r". Prefixes made before get it too.
sy_prefix_fonts() {
  local marlett=/usr/share/wine/fonts/marlett.ttf fonts="$WINEPREFIX/drive_c/windows/Fonts"
  if [ -f "$marlett" ] && [ -d "$fonts" ] && [ ! -f "$fonts/marlett.ttf" ]; then
    cp "$marlett" "$fonts/"
  fi
}

# Imports settings into the prefix. Usage: sy_prefix_import [own]
sy_prefix_import() {
  # One program for all settings: each Wine program started costs a fraction
  # of a second, more on a loaded machine.
  { printf '\xff\xfe'; sy_prefix_settings "$@" | iconv -f UTF-8 -t UTF-16LE; } >"$WINEPREFIX/drive_c/sy-settings.reg"
  sy_prefix_step "importing its settings" 3 "$SY_WINE" reg import 'C:\sy-settings.reg'
  rm "$WINEPREFIX/drive_c/sy-settings.reg"
}

# Creates the prefix once, under a lock so that parallel tests do not race:
# a copy of its locale's template when it has one (sy_wine_env), made first
# the same way, else a prefix made by Wine.
sy_wine_prefix_ready() {
  mkdir -p "$(dirname "$WINEPREFIX")"
  (
    flock 9
    sy_prefix_fonts  # a prefix made before fonts-wine came
    if [ ! -f "$WINEPREFIX/.sy-ready" ]; then
      if [ -n "${SY_WINE_TEMPLATE:-}" ]; then
        (WINEPREFIX=$SY_WINE_TEMPLATE SY_WINE_TEMPLATE="" SY_WINE_LOGPIXELS="" && sy_wine_prefix_ready)
        rm -rf "$WINEPREFIX"  # whatever an interrupted copy left
        cp -a "$SY_WINE_TEMPLATE" "$WINEPREFIX"
        # Debian's Wine keeps here the name of the prefix's own directory for
        # its server's socket; without it the copy gets one of its own.
        rm -f "$WINEPREFIX/wineserver" "$WINEPREFIX/.sy-ready"
        if [ -n "$(sy_prefix_own_settings)" ]; then
          sy_prefix_import own
          sy_prefix_step "waiting for its Wine to end" 1 "$SY_WINESERVER" -w
        fi
      else
        # A failed start is told but not fatal: the import below shows whether
        # the prefix can be used.
        sy_prefix_step "starting it (wineboot)" 1 "$SY_WINE" wineboot -i || true
        sy_prefix_fonts
        sy_prefix_import
        sy_prefix_step "waiting for its Wine to end" 1 "$SY_WINESERVER" -w
      fi
      touch "$WINEPREFIX/.sy-ready"
    fi
  ) 9>"$WINEPREFIX.lock"
}

# Starts an Xvfb screen of <width>x<height> whose files (the display number's
# pipe, the server's log) go in <dir>, and exports its DISPLAY; its PID is
# SY_XVFB_PID. Xvfb picks a free display number itself (-displayfd), so any
# number of screens may start at the same moment, which xvfb-run -a cannot
# promise. Its keyboard has no modifier keys (x-keyboard-without-modifiers.py):
# the tests press them through Windows, and Wine would let go of them whenever
# a window got the X focus. -noreset keeps that keyboard, and spares a new
# start of the server each time its last client leaves.
# Usage: sy_start_screen <width>x<height> <dir>
sy_start_screen() {
  local number
  mkfifo "$2/display"
  Xvfb -displayfd 3 -screen 0 "${1}x24" -nolisten tcp -noreset 3>"$2/display" >"$2/xvfb.log" 2>&1 </dev/null &
  SY_XVFB_PID=$!
  # Xvfb writes the number once it takes connections; at its end the read
  # gets nothing.
  if ! read -r number <"$2/display" || [ -z "$number" ]; then
    echo "Xvfb did not start: $(cat "$2/xvfb.log")" >&2
    return 1
  fi
  export DISPLAY=":$number"
  python3 "$(dirname "${BASH_SOURCE[0]}")/x-keyboard-without-modifiers.py"
}

# A Wine setup started for a run of its tests (scripts/wine-setup.sh) keeps
# its screen's display number, its Xvfb's PID and its size beside the prefix,
# in <prefix>.screen.
sy_is_xvfb() { [ "$(cat "/proc/$1/comm" 2>/dev/null)" = Xvfb ]; }

# Prints the display of the prefix's running setup if its screen has that
# size. Usage: sy_wine_setup_display <width>x<height>
sy_wine_setup_display() {
  local number pid size
  read -r number pid size 2>/dev/null <"$WINEPREFIX.screen" || return 1
  [ "$size" = "$1" ] && sy_is_xvfb "$pid" || return 1
  echo ":$number"
}

# Ends the prefix's Wine and the screen of its setup, if any.
sy_wine_setup_stop() {
  local number pid size
  "$SY_WINESERVER" -k >/dev/null 2>&1 || true
  if read -r number pid size 2>/dev/null <"$WINEPREFIX.screen"; then
    ! sy_is_xvfb "$pid" || kill "$pid" 2>/dev/null || true
  fi
  rm -f "$WINEPREFIX.screen"
}

# Directory of the nearest CMake build tree above a path.
sy_build_dir_of() {
  local dir
  dir=$(cd "$(dirname "$1")" && pwd)
  while [ "$dir" != "/" ] && [ ! -f "$dir/CMakeCache.txt" ]; do
    dir=$(dirname "$dir")
  done
  echo "$dir"
}

# Runs the calling script again on an Xvfb display of its own when there is
# no display. Usage, before anything that needs one: sy_on_a_display "$0" "$@"
sy_on_a_display() {
  [ -n "${DISPLAY:-}" ] || exec xvfb-run -a -s "-screen 0 1024x768x24" "$@"
}

# The Wine environment of a build tree with its prefix made; when the script
# exits, the prefix's wineserver ends, and with it whatever the script
# started there. Usage: sy_wine_session <build-dir>
sy_wine_session() {
  sy_wine_env "$1"
  sy_wine_prefix_ready
  trap '"$SY_WINESERVER" -k >/dev/null 2>&1 || true' EXIT
}

# A path as the prefix's Windows programs name it. Usage: sy_windows_path <path>
sy_windows_path() { "$SY_WINE" winepath -w "$1" 2>/dev/null; }
