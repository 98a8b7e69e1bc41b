#!/usr/bin/env bash
# Builds edit.exe and the recovery benchmark (Windows preset with SY_BENCH),
# then under Wine and Xvfb opens a generated GBK code table and measures the
# keystroke-to-character time while no copy is written and while the
# recovery copy of the table is written.
#   scripts/bench-editor-recovery.sh          # 50 MB, 3 copies
#   scripts/bench-editor-recovery.sh 10 5     # 10 MB, 5 copies
set -euo pipefail
if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1024x768x24" "$0" "$@"
fi
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
source scripts/wine-env.sh
dir=${SY_BENCH_DIR:-build/bench-editor}
megabytes=${1:-50}
rounds=${2:-3}

cmake --preset windows -B "$dir" -DSY_BENCH=ON >/dev/null
cmake --build "$dir" -j2 --target edit recovery_typing_bench

sy_wine_env "$dir"
sy_wine_prefix_ready
work="$dir/bench-tables"
mkdir -p "$work"
stop_wine() { "$SY_WINESERVER" -k >/dev/null 2>&1 || true; }
trap stop_wine EXIT
to_windows() { "$SY_WINE" winepath -w "$1" 2>/dev/null; }
"$SY_WINE" "$dir/bin/recovery_typing_bench.exe" "$(to_windows "$dir/bin/edit.exe")" "$(to_windows "$work")" \
  "$megabytes" "$rounds"
