#!/usr/bin/env bash
# Runs one Windows program under Wine with its build tree's own prefix; CTest
# uses it as the cross-compiling emulator. Without a display it brings its own
# Xvfb (xvfb-display.sh). Usage: wine-run.sh <program.exe> [arguments...]
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/wine-env.sh"

sy_wine_env "$(sy_build_dir_of "$1")"

# A run in a setup with a screen of its own (SY_SCREEN, such as 1536x1152 for
# a display at 150 %) runs on the screen of the setup when a run of its tests
# started one (scripts/wine-setup.sh), else brings one, whatever DISPLAY is.
if [ -n "${SY_SCREEN:-}" ] && [ -z "${SY_OWN_SCREEN:-}" ]; then
  if setup_display=$(sy_wine_setup_display "$SY_SCREEN"); then
    export DISPLAY=$setup_display
  else
    # A setup whose screen is gone or of another size is no use: its Wine,
    # kept running, would hold this run's wait for its Wine to end below.
    [ ! -f "$WINEPREFIX.screen" ] || sy_wine_setup_stop
    export SY_OWN_SCREEN=1
    exec "$here/xvfb-display.sh" "$SY_SCREEN" "$0" "$@"
  fi
fi
if [ -z "${DISPLAY:-}" ]; then
  exec "$here/xvfb-display.sh" 1024x768 "$0" "$@"
fi

sy_wine_prefix_ready

# The prefix's first program starts Wine's background processes (wineserver,
# services.exe, explorer.exe), which outlive it and inherit its output: were
# that CTest's pipe, CTest would wait for them to end, long after the test
# has. So the program writes to a file, shown when it ends.
out=$(mktemp)
status=0
"$SY_WINE" "$@" >"$out" 2>&1 </dev/null &
program=$!
trap 'kill "$program" 2>/dev/null || true' TERM INT
wait "$program" || status=$?
# A signal ends the wait early: wait again for the program's own end.
wait "$program" 2>/dev/null || true
cat "$out"
if [ "$status" != 0 ] && [ ! -s "$out" ]; then
  # A program that ends before it prints anything (a loader or start-up
  # failure) says nothing itself, and Wine's own messages are off.
  echo "wine-run.sh: $1 ended with status $status and printed nothing (Wine's messages: WINEDEBUG=err+all)" >&2
fi
rm -f "$out"
if [ -n "${SY_OWN_SCREEN:-}" ]; then
  # The prefix's Wine must be gone before its screen is: the next run
  # starts it again on a screen of its own.
  "$SY_WINESERVER" -w
fi
exit "$status"
