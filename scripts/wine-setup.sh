#!/usr/bin/env bash
# Starts and stops one Wine setup (see sy_wine_test in cmake/sy_testing.cmake)
# around a CTest run of its tests, as their fixture: the prefix is made, and
# its screen and Wine run from the setup's first test to its last instead of
# starting and ending with each test, which costs some CPU-seconds a time
# (wineserver, Wine's background programs, Xvfb). The setup is the
# environment its tests get (SY_WINEPREFIX, SY_WINE_LOCALE, SY_WINE_LOGPIXELS,
# SY_SCREEN).
# Usage: wine-setup.sh start|stop|prepare <build-dir>
#   start    ends what an interrupted run left of the setup, makes the prefix
#            if needed, starts a screen of SY_SCREEN's size (recorded in
#            <prefix>.screen, where scripts/wine-run.sh finds it) and a
#            wineserver that stays until stop
#   stop     ends the prefix's Wine (wineserver -k) and the screen (by PID)
#   prepare  makes the prefix only
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/wine-env.sh"
action=$1
sy_wine_env "$2"

case "$action" in
  prepare) sy_wine_prefix_ready ;;
  stop) sy_wine_setup_stop ;;
  start)
    sy_wine_setup_stop
    if [ -n "${SY_SCREEN:-}" ]; then
      # As scripts/xvfb-display.sh, but the screen outlives this script: its
      # output goes to a file, as CTest would wait for a pipe held open.
      dir=$(mktemp -d)
      trap 'rm -rf "$dir"' EXIT
      SY_XVFB_PID=""
      if ! sy_start_screen "$SY_SCREEN" "$dir"; then
        [ -z "$SY_XVFB_PID" ] || kill "$SY_XVFB_PID" 2>/dev/null || true
        exit 1
      fi
      echo "${DISPLAY#:} $SY_XVFB_PID $SY_SCREEN" >"$WINEPREFIX.screen"
    fi
    sy_wine_prefix_ready
    # wineserver -p stays without programs until it is ended. It leaves this
    # script at once; its output must not hold CTest's pipe either. Without
    # a display, each test brings a screen of its own, which the prefix's
    # Wine must leave with it: then nothing stays.
    if [ -n "${DISPLAY:-}" ]; then
      "$SY_WINESERVER" -p >/dev/null 2>&1 </dev/null
    fi
    ;;
  *)
    echo "usage: wine-setup.sh start|stop|prepare <build-dir>" >&2
    exit 2
    ;;
esac
