#!/usr/bin/env bash
# The main job: builds the Windows programs and opens the settings dialog on a
# demo installation (a directory with a settings file and two skins, and the
# registry values that point at it) in a Wine prefix of its own.
#
#   scripts/run-demo.sh            open the dialog on your display (or under Xvfb)
#   scripts/run-demo.sh --reset    start again from the shipped demo files
#   scripts/run-demo.sh --98       the 98 variant (caption ends in 98)
#   scripts/run-demo.sh --edit F   open the editor on F of the demo install
#                                  (shuoyun.ini, shuoyun.usr or quick.mb)
#
# Without a display it runs under Xvfb for SY_DEMO_SECONDS (default 15),
# saves a picture of the program's window, named after what it shows
# (build/demo/settings-dialog.png, settings-dialog-98.png,
# editor-shuoyun.usr.png, ...), and then ends the demo prefix.
#
# It shows the file the program opens (shuoyun.ini for the dialog, the
# --edit file for the editor) before the program starts, and again after it
# ends on a display. Each step that can take a while (installing, building,
# making the Wine prefix, the run under Xvfb) first says so in one line, so
# that a first run is not mistaken for a hang.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
source scripts/wine-env.sh

arguments=("$@")
reset=0 variant=normal edit_file=""
while [ $# -gt 0 ]; do
  case "$1" in
    --reset) reset=1 ;;
    --98) variant=98 ;;
    --edit) edit_file=${2:?--edit needs a file name}; shift ;;
    *) echo "unknown option: $1" >&2; exit 2 ;;
  esac
  shift
done

step() { echo "== $*"; }

# Installed and built once: the run under Xvfb below is this script again.
if [ -z "${SY_DEMO_IN_XVFB:-}" ]; then
  step "Checking the packages the build and Wine need (installing what is missing)"
  if [ -z "${DISPLAY:-}" ]; then
    SY_WITH_PICTURES=1 scripts/install-deps.sh
  else
    scripts/install-deps.sh
  fi
  step "Configuring the Windows build (build/windows)"
  cmake --preset windows >/dev/null
  step "Building shuoyun.opt and edit.exe (a minute or two the first time)"
  cmake --build --preset windows -j"$(nproc)" --target shuoyun_opt edit
fi

mkdir -p build/demo
export SY_WINEPREFIX="$root/build/demo/wineprefix"
sy_wine_env build/demo

if [ -z "${DISPLAY:-}" ] && [ -z "${SY_DEMO_IN_XVFB:-}" ]; then
  step "No display: running the demo on a virtual one (Xvfb)"
  export SY_DEMO_IN_XVFB=1
  exec xvfb-run -a -s "-screen 0 1024x768x24" "$0" "${arguments[@]}"
fi

if [ ! -f "$WINEPREFIX/.sy-ready" ]; then
  step "Making the demo's Wine prefix $WINEPREFIX (about a minute, the first time only)"
fi
sy_wine_prefix_ready
install_dir="$WINEPREFIX/drive_c/朔云中文"
if [ "$reset" = 1 ] || [ ! -d "$install_dir" ]; then
  rm -rf "$install_dir"
  cp -r demo/install "$install_dir"
  printf 'aaaa\t工\r\nbbbb\t节\r\n' | iconv -f UTF-8 -t GBK > "$install_dir/shuoyun.usr"
  printf 'dz\t朔云中文输入法\r\n' | iconv -f UTF-8 -t GBK > "$install_dir/quick.mb"
fi
for value in 系统目录 系统目录98; do
  "$SY_WINE" reg add 'HKLM\SOFTWARE\朔云中文' /v "$value" /t REG_SZ /d 'C:\朔云中文' /f >/dev/null
done

echo "Demo installation: $install_dir (C:\\朔云中文 in the prefix $WINEPREFIX)"
# The file the program opens: the editor's, or the dialog's settings file.
shown_file=${edit_file:-shuoyun.ini}
show_file() {
  echo "$shown_file $1:"
  if [ -f "$install_dir/$shown_file" ]; then
    iconv -c -f GBK -t UTF-8 "$install_dir/$shown_file" | sed "s/^/    /" || true
  else
    echo "    (no such file)"
  fi
}
show_file before

bin="$root/build/windows/bin"
if [ -n "$edit_file" ]; then
  command=("$SY_WINE" "$bin/edit.exe" "C:\\朔云中文\\$edit_file")
  caption="朔云中文" picture="editor-$edit_file"
elif [ "$variant" = 98 ]; then
  command=("$SY_WINE" "$bin/shuoyun.opt" 98)
  caption="朔云中文系统设置98" picture="settings-dialog-98"
else
  command=("$SY_WINE" "$bin/shuoyun.opt")
  caption="朔云中文系统设置" picture="settings-dialog"
fi

if [ -n "${SY_DEMO_IN_XVFB:-}" ]; then
  step "Running ${command[1]##*/} for ${SY_DEMO_SECONDS:-15} s, then taking a picture of its window"
  "${command[@]}" &
  program=$!
  sleep "${SY_DEMO_SECONDS:-15}"
  # The program's own top-level window, found by its caption.
  window=$(xwininfo -root -tree 2>/dev/null | awk -v name="\"$caption\":" '$2 == name { print $1; exit }')
  if [ -n "$window" ] && command -v import >/dev/null; then
    import -window "$window" "build/demo/$picture.png" && echo "Picture of the window: build/demo/$picture.png"
  else
    echo "No window captioned $caption was found; no picture taken."
  fi
  echo "No display: the program ran under Xvfb and is now ended."
  "$SY_WINESERVER" -k || true
  wait "$program" 2>/dev/null || true
else
  status=0
  "${command[@]}" || status=$?
  echo "The program ended with exit code $status."
  show_file after
  "$SY_WINESERVER" -w || true
fi
