#!/usr/bin/env bash
# Runs a command on an X display of its own, ended with it. Xvfb picks a free
# display number itself (-displayfd), so any number of these may start at the
# same moment, which xvfb-run -a cannot promise.
# Usage: xvfb-display.sh <width>x<height> <command> [arguments...]
#
# Its keyboard has no modifier keys (x-keyboard-without-modifiers.py): the
# tests press them through Windows, and Wine would otherwise let them go
# whenever a window gets the X focus. -noreset keeps that keyboard, and spares
# a new start of the server each time its last client leaves.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
size=$1
shift
dir=$(mktemp -d)
mkfifo "$dir/display"
Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp -noreset 3>"$dir/display" >"$dir/xvfb.log" 2>&1 &
xvfb=$!
trap 'kill "$xvfb" 2>/dev/null || true; wait "$xvfb" 2>/dev/null || true; rm -rf "$dir"' EXIT
# Xvfb writes the number once it takes connections; at its end the read gets
# nothing.
if ! read -r number <"$dir/display" || [ -z "$number" ]; then
  echo "Xvfb did not start: $(cat "$dir/xvfb.log")" >&2
  exit 1
fi
export DISPLAY=":$number"
python3 "$here/x-keyboard-without-modifiers.py"
status=0
"$@" || status=$?
exit "$status"
