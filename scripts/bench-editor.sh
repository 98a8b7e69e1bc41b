#!/usr/bin/env bash
# Builds edit.exe and the benchmark driver (Windows preset with SY_BENCH), then
# in one run under Wine and Xvfb opens generated GBK code tables of each size
# in edit.exe and in its floor (a bare window whose one EDIT control is given
# the same text), saves them with edit.exe, and prints the times, the save
# floor and the peak memory with their ratios.
#   scripts/bench-editor.sh             # 1, 10 and 50 MB
#   scripts/bench-editor.sh 1 10        # other sizes, in MB
#   SY_BENCH_DIR=build/mine scripts/bench-editor.sh
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
source "$root/scripts/wine-env.sh"
sy_on_a_display "$0" "$@"
cd "$root"
dir=${SY_BENCH_DIR:-build/bench-editor}
sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(1 10 50)

cmake --preset windows -B "$dir" -DSY_BENCH=ON >/dev/null
cmake --build "$dir" -j"$(nproc 2>/dev/null || echo 2)" --target edit editor_bench_driver editor_floor_window

sy_wine_session "$dir"
work="$dir/bench-tables"
mkdir -p "$work"

cat <<'TEXT'
open:  start until the whole text is in the edit control and painted (target: edit <= 1.0 x floor,
       a bare window whose one multi-line EDIT control is given the same text)
save:  "存盘退出" until the file is written and the input method told (target: <= 3 x floor, the
       time to encode the same text to GBK and write it plainly); exit: until the editor has ended
peak:  peak working set with the text shown (target: edit <= 1.1 x floor)
TEXT
"$SY_WINE" "$dir/bin/editor_bench_driver.exe" "$(sy_windows_path "$dir/bin/edit.exe")" \
  "$(sy_windows_path "$dir/bin/editor_floor_window.exe")" "$(sy_windows_path "$work")" "${sizes[@]}"
