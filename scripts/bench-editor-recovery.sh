#!/usr/bin/env bash
# Builds edit.exe and the recovery benchmark (Windows preset with SY_BENCH),
# then under Wine and Xvfb opens a generated GBK code table and measures the
# keystroke-to-character time while no copy is written and while the
# recovery copy of the table is written.
#   scripts/bench-editor-recovery.sh          # 50 MB, 3 copies
#   scripts/bench-editor-recovery.sh 10 5     # 10 MB, 5 copies
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
source "$root/scripts/wine-env.sh"
sy_on_a_display "$0" "$@"
cd "$root"
dir=${SY_BENCH_DIR:-build/bench-editor}
megabytes=${1:-50}
rounds=${2:-3}

cmake --preset windows -B "$dir" -DSY_BENCH=ON >/dev/null
cmake --build "$dir" -j2 --target edit recovery_typing_bench

sy_wine_session "$dir"
work="$dir/bench-tables"
mkdir -p "$work"
"$SY_WINE" "$dir/bin/recovery_typing_bench.exe" "$(sy_windows_path "$dir/bin/edit.exe")" "$(sy_windows_path "$work")" \
  "$megabytes" "$rounds"
