#!/usr/bin/env bash
# Runs the file tests' symbolic-link cases on a real Unix symbolic link inside
# the Wine prefix: drive C: holds a directory with a file and a link to it,
# made here because Wine cannot make one itself, and a drive letter for that
# directory. Afterwards the link must still be a link and the file it leads
# to must hold the saved content.
# Usage: symlink-test.sh <store_file_tests.exe> [gtest arguments...]
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/wine-env.sh"
exe=$1
shift
build=$(sy_build_dir_of "$exe")
sy_wine_env "$build"
sy_wine_prefix_ready

name="sy_symlink_$$"
dir="$WINEPREFIX/drive_c/$name"
rm -rf "$dir"
mkdir -p "$dir"
trap 'rm -rf "$dir"' EXIT
printf 'old\r\n' >"$dir/target.ini"
ln -s target.ini "$dir/link.ini"
# A drive letter that stands for the directory, as subst makes one: Wine's
# DefineDosDevice makes no drive that files open through, a device link does.
drive=""
for letter in s t u v w x y; do
  if [ ! -e "$WINEPREFIX/dosdevices/$letter:" ]; then
    drive=$letter
    ln -s "$dir" "$WINEPREFIX/dosdevices/$drive:"
    break
  fi
done
trap 'rm -rf "$dir"; [ -z "$drive" ] || rm -f "$WINEPREFIX/dosdevices/$drive:"' EXIT

SY_SYMLINK_DIR="C:\\$name" SY_SUBST_DRIVE="${drive:+$drive:}" "$here/wine-run.sh" "$exe" --gtest_color=no \
  --gtest_filter='*symbolic_link*:*subst*' "$@"

if [ ! -L "$dir/link.ini" ]; then
  echo "FAIL: link.ini is no longer a symbolic link"
  exit 1
fi
echo "link.ini is still a symbolic link to $(readlink "$dir/link.ini")"
