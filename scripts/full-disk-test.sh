#!/usr/bin/env bash
# Runs the file tests' full-disk cases on a real full disk: a tiny tmpfs
# mounted below the build tree and mapped to a free drive letter of the Wine
# prefix. Needs the right to mount (root, or CAP_SYS_ADMIN); without it the
# test is skipped (exit 77) with the reason. Run as root, where mounting is
# expected to work, a refusal is a failure: CI runs as root, and a skip there
# would hide that the full-disk cases never ran.
# Usage: full-disk-test.sh <store_file_tests.exe> [gtest arguments...]
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/wine-env.sh"
exe=$1
shift
build=$(sy_build_dir_of "$exe")
sy_wine_env "$build"
sy_wine_prefix_ready

mnt="$build/full-disk"
mkdir -p "$mnt"
mountpoint -q "$mnt" && umount "$mnt"
if ! why=$(mount -t tmpfs -o size=256k,mode=0777 sy_full_disk "$mnt" 2>&1); then
  if [ "$(id -u)" = 0 ]; then
    echo "FAIL: running as root, yet mounting a 256 KB file system was refused: ${why:-no reason given}"
    exit 1
  fi
  echo "SKIP: mounting a 256 KB file system was refused: ${why:-no reason given}"
  exit 77
fi
drive=""
for letter in y x w v u t; do
  if [ ! -e "$WINEPREFIX/dosdevices/$letter:" ] && [ ! -L "$WINEPREFIX/dosdevices/$letter:" ]; then
    drive=$letter
    break
  fi
done
if [ -z "$drive" ]; then
  umount "$mnt"
  echo "SKIP: no free drive letter in the Wine prefix"
  exit 77
fi
ln -s "$mnt" "$WINEPREFIX/dosdevices/$drive:"
trap 'rm -f "$WINEPREFIX/dosdevices/$drive:"; umount "$mnt" || true' EXIT

echo "a 256 KB file system as drive ${drive^^}:"
SY_FULL_DISK_DIR="${drive^^}:\\sy" "$here/wine-run.sh" "$exe" --gtest_color=no --gtest_filter='*full_disk*' "$@"
