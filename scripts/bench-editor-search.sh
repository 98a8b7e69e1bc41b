#!/usr/bin/env bash
# Builds the search benchmark (Windows preset with SY_BENCH) and runs it under
# Wine and Xvfb: the time to find the next occurrence of a word from the start
# of a generated GBK code table in the edit control's own buffer (the word on
# the last line, or nowhere), beside the time edit.exe takes to open that
# table and the time to put its text into the control. Target: well under a
# second at 50 MB.
#   scripts/bench-editor-search.sh            # 10 and 50 MB
#   scripts/bench-editor-search.sh 1 50       # other sizes, in MB
#   SY_BENCH_DIR=build/mine scripts/bench-editor-search.sh
set -euo pipefail
if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1024x768x24" "$0" "$@"
fi
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
source scripts/wine-env.sh
dir=${SY_BENCH_DIR:-build/bench-editor}
sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(10 50)

cmake --preset windows -B "$dir" -DSY_BENCH=ON >/dev/null
cmake --build "$dir" -j"$(nproc 2>/dev/null || echo 2)" --target edit editor_search_bench

sy_wine_env "$dir"
sy_wine_prefix_ready
stop_wine() { "$SY_WINESERVER" -k >/dev/null 2>&1 || true; }
trap stop_wine EXIT
work="$dir/bench-tables"
mkdir -p "$work"
to_windows() { "$SY_WINE" winepath -w "$1" 2>/dev/null; }
"$SY_WINE" "$dir/bin/editor_search_bench.exe" "$(to_windows "$dir/bin/edit.exe")" "$(to_windows "$work")" "${sizes[@]}"
