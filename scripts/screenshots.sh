#!/usr/bin/env bash
# Pictures of the settings dialog's pages for the README: docs/page-*.png.
#
#   scripts/screenshots.sh [build-dir]     (default build/windows)
#   SY_SHOT_DPI=144 scripts/screenshots.sh   page 候选窗 at 150 % display scale:
#                                            docs/page-5-candidate-window-144dpi.png
#
# Runs the dialog on the demo installation in a Wine prefix of its own below
# the build tree, inside Wine's virtual desktop on a private Xvfb: without a
# window manager the desktop is what gives the window its caption bar and
# frame. sy_settings_page_driver selects each page as a click on its tab does
# and reports where the window is; ImageMagick cuts the window out of the
# screen.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
source scripts/wine-env.sh

build=${1:-build/windows}
# The display's DPI; the screen grows with it, so the dialog has the room it has at 96.
dpi=${SY_SHOT_DPI:-96}
screen="$((1024 * dpi / 96))x$((768 * dpi / 96))"
if [ -z "${SY_SHOTS_IN_XVFB:-}" ]; then
  SY_WITH_PICTURES=1 scripts/install-deps.sh
  [ -f "$build/CMakeCache.txt" ] || cmake --preset windows -B "$build" >/dev/null
  cmake --build "$build" -j2 --target shuoyun_opt sy_settings_page_driver
  export SY_SHOTS_IN_XVFB=1
  exec xvfb-run -a -s "-screen 0 ${screen}x24" "$0" "$@"
fi

bin=$(cd "$build/bin" && pwd)
mkdir -p "$build/screenshots"
suffix=""
if [ "$dpi" != 96 ]; then
  suffix="-${dpi}dpi"
  export SY_WINE_LOGPIXELS=$dpi  # set when the prefix is made
fi
export SY_WINEPREFIX="$(cd "$build/screenshots" && pwd)/wineprefix$suffix"
sy_wine_env "$build"
sy_wine_prefix_ready

# The demo installation (its candidate window has no background picture, so
# the colour preview shows).
install_dir="$WINEPREFIX/drive_c/朔云中文"
rm -rf "$install_dir"
cp -r demo/install "$install_dir"
"$SY_WINE" reg add 'HKLM\SOFTWARE\朔云中文' /v 系统目录 /t REG_SZ /d 'C:\朔云中文' /f >/dev/null

"$SY_WINE" explorer /desktop=shot,"$screen" "$bin/shuoyun.opt" >/dev/null 2>&1 &
trap '"$SY_WINESERVER" -k >/dev/null 2>&1 || true' EXIT
# The page driver needs Wine's desktop to exist.
for _ in $(seq 1 60); do
  sleep 0.5
  if xwininfo -root -tree 2>/dev/null | grep -q 'shot'; then break; fi
done

# name, outer tab, inner tab (empty for the outer pages)
pages=(
  "page-1-basic 0 0"
  "page-2-advanced 0 1"
  "page-3-auto-phrase 0 2"
  "page-4-misc 0 3"
  "page-5-candidate-window 1"
  "page-6-status-bar 2"
  "page-7-switch-keys 3"
)
# At another scale one page shows it all: the colour preview, lists, check boxes and labels.
[ "$dpi" = 96 ] || pages=("page-5-candidate-window 1")
mkdir -p docs
for page in "${pages[@]}"; do
  read -r name outer inner <<<"$page"
  name="$name$suffix"
  # shellcheck disable=SC2086 # the inner tab is absent for outer pages
  rect=$("$SY_WINE" "$bin/sy_settings_page_driver.exe" --desktop=shot $outer $inner | tr -d '\r')
  read -r x y width height <<<"$rect"
  sleep 1
  import -window root -crop "${width}x${height}+${x}+${y}" +repage "docs/$name.png"
  echo "docs/$name.png"
done
