#!/usr/bin/env bash
# Runs the file tests' symbolic-link cases on a real Unix symbolic link inside
# the Wine prefix: drive C: holds a directory with a file and a link to it,
# made here because Wine cannot make one itself. Afterwards the link must
# still be a link and the file it leads to must hold the saved content.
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

SY_SYMLINK_DIR="C:\\$name" "$here/wine-run.sh" "$exe" --gtest_color=no --gtest_filter='*symbolic_link*' "$@"

if [ ! -L "$dir/link.ini" ]; then
  echo "FAIL: link.ini is no longer a symbolic link"
  exit 1
fi
echo "link.ini is still a symbolic link to $(readlink "$dir/link.ini")"
