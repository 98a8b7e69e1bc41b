#!/usr/bin/env bash
# Runs one Windows program under Wine with its build tree's own prefix; CTest
# uses it as the cross-compiling emulator. Without a display it brings its own
# Xvfb (xvfb-display.sh). Usage: wine-run.sh <program.exe> [arguments...]
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/wine-env.sh"

# A run that needs a screen of another size (SY_SCREEN, such as 1536x1152
# for a display at 150 %) brings a screen of its own whatever DISPLAY is.
if [ -n "${SY_SCREEN:-}" ] && [ -z "${SY_OWN_SCREEN:-}" ]; then
  export SY_OWN_SCREEN=1
  exec "$here/xvfb-display.sh" "$SY_SCREEN" "$0" "$@"
fi
if [ -z "${DISPLAY:-}" ]; then
  exec "$here/xvfb-display.sh" 1024x768 "$0" "$@"
fi

sy_wine_env "$(sy_build_dir_of "$1")"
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
