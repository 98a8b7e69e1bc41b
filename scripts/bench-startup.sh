#!/usr/bin/env bash
# The settings dialog's start-up against a bare window with as many child
# windows: builds both (with SY_BENCH), strips them as the packages do,
# installs the demo settings in a Wine prefix of the chosen display scale,
# starts them round after round, in balanced orders, and prints the median
# times and their ratios (target: at most 1.2 x the bare window). Programs
# given with --also run as they are.
#   scripts/bench-startup.sh                 # x86_64 build, 96 DPI, 16 rounds
#   scripts/bench-startup.sh --x86 --dpi 144 --rounds 8
#   SY_BENCH_DIR=build/mine scripts/bench-startup.sh
#   scripts/bench-startup.sh --also old/shuoyun.opt   # another build in the same rounds
#   scripts/bench-startup.sh --relay 12      # instead: counts of the calls that cost start-up,
#                                            # from Wine's relay trace of each dialog's first 12 s
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
source "$root/scripts/wine-env.sh"
sy_on_a_display "$0" "$@"
cd "$root"

preset=windows dpi=96 rounds=16 also=() relay_seconds=0
while [ $# -gt 0 ]; do
  case "$1" in
    --x86) preset=windows-x86 ;;
    --dpi) dpi=${2:?--dpi needs a value}; shift ;;
    --rounds) rounds=${2:?--rounds needs a value}; shift ;;
    --relay) relay_seconds=${2:?--relay needs seconds}; shift ;;
    --also) also+=("$(cd "$(dirname "$2")" && pwd)/$(basename "$2")"); shift ;;
    *) echo "unknown option: $1" >&2; exit 2 ;;
  esac
  shift
done
dir=${SY_BENCH_DIR:-build/bench-startup-$preset}

cmake --preset "$preset" -B "$dir" -DSY_BENCH=ON >/dev/null
cmake --build "$dir" -j2 --target shuoyun_opt startup_bare_window startup_replica_window startup_bench_driver
# Both are timed as they ship: stripped. Wine reads a PE file's debug
# sections into memory with the rest of the image, and for the dialog's
# megabyte of DWARF that alone made start-up a tenth slower.
objcopy=$(sed -n 's/^CMAKE_OBJCOPY:FILEPATH=//p' "$dir/CMakeCache.txt")
shipped="$dir/stripped"
mkdir -p "$shipped"
for program in shuoyun.opt startup_bare_window.exe startup_replica_window.exe; do
  "$objcopy" --strip-all "$dir/bin/$program" "$shipped/$program"
done

# One prefix per scale: Wine takes LogPixels when the prefix is made.
export SY_WINEPREFIX="$root/$dir/wineprefix-${dpi}dpi"
export SY_WINE_LOGPIXELS=$dpi
sy_wine_session "$dir"

install_dir="$WINEPREFIX/drive_c/朔云中文"
rm -rf "$install_dir"
cp -r demo/install "$install_dir"
"$SY_WINE" reg add 'HKLM\SOFTWARE\朔云中文' /v 系统目录 /t REG_SZ /d 'C:\朔云中文' /f >/dev/null

# The calls that a control's start-up costs beyond being made: subclassing,
# the messages that pass through a subclass, window properties (each a
# round trip to the Wine server) and placing.
relay_functions=(SetWindowSubclass DefSubclassProc CallWindowProcW GetPropW SetPropW SetWindowPos)
if [ "$relay_seconds" != 0 ]; then
  list=$(IFS=';'; echo "${relay_functions[*]}")
  "$SY_WINE" reg add 'HKCU\Software\Wine\Debug' /v RelayInclude /t REG_SZ /d "$list" /f >/dev/null
  "$SY_WINESERVER" -w
  "$SY_WINESERVER" -p 60
  for program in "$shipped/shuoyun.opt" "${also[@]}"; do
    timeout "$relay_seconds" "$SY_WINE" "$program" >/dev/null 2>&1 || true  # unmeasured: fills the caches
    log="$dir/relay-$(basename "$program").log"
    WINEDEBUG=+relay timeout "$relay_seconds" "$SY_WINE" "$program" 2>"$log" >/dev/null || true
    echo "$program, first $relay_seconds s:"
    for f in "${relay_functions[@]}"; do
      printf '  %-18s %6d\n' "$f" "$(grep -c "^[0-9a-f]*:Call [A-Za-z0-9_]*\.$f(" "$log")"
    done
  done
  "$SY_WINE" reg delete 'HKCU\Software\Wine\Debug' /v RelayInclude /f >/dev/null
  exit 0
fi

others=()
for program in "${also[@]}"; do others+=("$(sy_windows_path "$program")"); done
echo "start-up: from CreateProcess until the window is shown, its loop answers and it has painted"
echo "build $preset, $dpi DPI, prefix $WINEPREFIX"
"$SY_WINE" "$dir/bin/startup_bench_driver.exe" "$rounds" "$(sy_windows_path "$shipped/startup_bare_window.exe")" \
  "$(sy_windows_path "$shipped/startup_replica_window.exe")" "$(sy_windows_path "$shipped/shuoyun.opt")" "${others[@]}"
