#!/usr/bin/env bash
# Builds both architectures and writes the release packages:
#
#   build/package/shuoyun-tools-<version>-win64.zip   x86_64 (preset windows)
#   build/package/shuoyun-tools-<version>-win32.zip   i686 (preset windows-x86)
#   build/package/SHA256SUMS
#
# Each ZIP holds one folder shuoyun-tools-<version>-<arch> with shuoyun.opt,
# edit.exe, LICENSE and 使用说明.txt. The texts get CR LF line ends, and the
# guide a UTF-8 byte-order mark: with both, every Notepad since Windows XP
# shows it right (without the mark older ones guess the ANSI code page, and
# before Windows 10 1809 Notepad shows LF-only text as one line). The version
# is the CMake project version.
#
# With --built the two build trees are packed as they are, neither configured
# nor built again (scripts/test.sh has just built them).
set -euo pipefail
built=0
[ "${1:-}" = --built ] && built=1
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"

[ "$built" = 1 ] || SY_WITH_PACKAGING=1 scripts/install-deps.sh
jobs=$(nproc 2>/dev/null || echo 2)

out=build/package
rm -rf "$out"
mkdir -p "$out"
# Dated by the last commit, so that the same sources give the same archive
# contents and dates.
stamp=$(git log -1 --format=%ct 2>/dev/null || date +%s)

crlf() { sed 's/\r$//; s/$/\r/' "$1"; }

for pair in "windows win64" "windows-x86 win32"; do
  read -r preset arch <<<"$pair"
  if [ "$built" = 0 ]; then
    cmake --preset "$preset" >/dev/null
    cmake --build --preset "$preset" -j"$jobs" --target shuoyun_opt edit
  fi
  version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "build/$preset/CMakeCache.txt")
  name="shuoyun-tools-$version-$arch"
  stage="$out/stage/$name"
  mkdir -p "$stage"
  cp "build/$preset/bin/shuoyun.opt" "build/$preset/bin/edit.exe" "$stage/"
  crlf LICENSE >"$stage/LICENSE"
  { printf '\xEF\xBB\xBF'; crlf packaging/使用说明.txt | sed "s/@VERSION@/$version/; s/@ARCH@/$arch/"; } >"$stage/使用说明.txt"
  python3 scripts/zip_for_windows.py "$out/$name.zip" "$stage" "$stamp"
done
rm -rf "$out/stage"
(cd "$out" && sha256sum -- *.zip >SHA256SUMS)
echo "Packages in $out:"
(cd "$out" && ls -l -- *.zip && cat SHA256SUMS)
