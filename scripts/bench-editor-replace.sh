#!/usr/bin/env bash
# Builds the replace benchmark (Windows preset with SY_BENCH) and runs it under
# Wine and Xvfb: Replace All of 1,000 occurrences in a generated GBK code
# table, and Go to line 800,000, both as the editor does them, beside the
# time edit.exe takes to open the same table, in every round.
# Targets: Replace All at most 1.1 x the open time; Go to line at most 50 ms.
#   scripts/bench-editor-replace.sh            # 10 MiB, 5 rounds
#   scripts/bench-editor-replace.sh 10 9       # MiB, rounds
#   SY_BENCH_DIR=build/mine scripts/bench-editor-replace.sh
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
source "$root/scripts/wine-env.sh"
sy_on_a_display "$0" "$@"
cd "$root"
dir=${SY_BENCH_DIR:-build/bench-editor}
megabytes=${1:-10}
rounds=${2:-5}

cmake --preset windows -B "$dir" -DSY_BENCH=ON >/dev/null
cmake --build "$dir" -j2 --target edit editor_replace_bench

sy_wine_session "$dir"
work="$dir/bench-tables"
mkdir -p "$work"
"$SY_WINE" "$dir/bin/editor_replace_bench.exe" "$(sy_windows_path "$dir/bin/edit.exe")" "$(sy_windows_path "$work")" \
  "$megabytes" "$rounds"
