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
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
source "$root/scripts/wine-env.sh"
sy_on_a_display "$0" "$@"
cd "$root"
dir=${SY_BENCH_DIR:-build/bench-editor}
sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(10 50)

cmake --preset windows -B "$dir" -DSY_BENCH=ON >/dev/null
cmake --build "$dir" -j"$(nproc 2>/dev/null || echo 2)" --target edit editor_search_bench

sy_wine_session "$dir"
work="$dir/bench-tables"
mkdir -p "$work"
"$SY_WINE" "$dir/bin/editor_search_bench.exe" "$(sy_windows_path "$dir/bin/edit.exe")" "$(sy_windows_path "$work")" "${sizes[@]}"
