#!/usr/bin/env bash
# Runs a command on an X display of its own (sy_start_screen in wine-env.sh),
# ended with it. Usage: xvfb-display.sh <width>x<height> <command> [arguments...]
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/wine-env.sh"
size=$1
shift
dir=$(mktemp -d)
SY_XVFB_PID=""
trap '[ -z "$SY_XVFB_PID" ] || { kill "$SY_XVFB_PID" 2>/dev/null; wait "$SY_XVFB_PID" 2>/dev/null; } || true; rm -rf "$dir"' EXIT
sy_start_screen "$size" "$dir"
status=0
"$@" || status=$?
exit "$status"
