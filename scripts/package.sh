#!/usr/bin/env bash
# Builds both architectures and writes the release packages:
#
#   build/package/shuoyun-tools-<version>-win64.zip   x86_64 (preset windows)
#   build/package/shuoyun-tools-<version>-win32.zip   i686 (preset windows-x86)
#   build/package/SHA256SUMS
#
# Each ZIP holds one folder shuoyun-tools-<version>-<arch> with shuoyun.opt,
# edit.exe, LICENSE and 使用说明.txt. The texts get CR LF line ends, and the
# guide one UTF-8 byte-order mark: with both, every Notepad since Windows XP
# shows it right (without the mark older ones guess the ANSI code page, and
# before Windows 10 1809 Notepad shows LF-only text as one line). The source
# of the guide is plain UTF-8; a mark that an editor put there is dropped, so
# that the package never starts with two (a second one is an invisible
# character at the start of the first line). The version is the CMake
# project version.
#
# The programs are shipped stripped; their symbols stay behind for crash
# analysis in build/symbols/<package name>/<program>.debug, which the shipped
# program names in its debug link (section .gnu_debuglink, with the symbol
# file's CRC-32) so that gdb and objdump find them.
#
# The same commit gives byte-identical ZIPs and SHA256SUMS wherever it is
# cloned (scripts/check-reproducible.sh checks it): everything is dated by the
# commit (SOURCE_DATE_EPOCH when it is set), the PE headers included.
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
symbols=build/symbols
rm -rf "$out"
mkdir -p "$out" "$symbols"
# Dated by the last commit, so that the same sources give the same archive
# contents and dates. objcopy writes this time into the PE header of every
# file it writes.
stamp=${SOURCE_DATE_EPOCH:-$(git log -1 --format=%ct 2>/dev/null || date +%s)}
export SOURCE_DATE_EPOCH=$stamp

crlf() { sed 's/\r$//; s/$/\r/' "$1"; }

# ship <objcopy> <built program> <stage dir> <symbols dir>
#   The program without its symbol table and debug information, linked to
#   the symbol file that keeps them.
ship() {
  local objcopy=$1 program=$2 stage=$3 keep=$4 file
  file=$(basename "$program")
  "$objcopy" --only-keep-debug "$program" "$keep/$file.debug"
  # The link holds the file's name and CRC-32, so the symbol file must be as
  # reproducible as the program: it is, being dated by SOURCE_DATE_EPOCH.
  "$objcopy" --strip-all --add-gnu-debuglink="$keep/$file.debug" "$program" "$stage/$file"
}

for pair in "windows win64" "windows-x86 win32"; do
  read -r preset arch <<<"$pair"
  if [ "$built" = 0 ]; then
    cmake --preset "$preset" >/dev/null
    cmake --build --preset "$preset" -j"$jobs" --target shuoyun_opt edit
  fi
  version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "build/$preset/CMakeCache.txt")
  name="shuoyun-tools-$version-$arch"
  stage="$out/stage/$name"
  keep="$symbols/$name"
  rm -rf "$keep"
  mkdir -p "$stage" "$keep"
  objcopy=$(sed -n 's/^CMAKE_OBJCOPY:FILEPATH=//p' "build/$preset/CMakeCache.txt")
  for program in shuoyun.opt edit.exe; do
    ship "$objcopy" "build/$preset/bin/$program" "$stage" "$keep"
  done
  crlf LICENSE >"$stage/LICENSE"
  { printf '\xEF\xBB\xBF'; crlf packaging/使用说明.txt | sed "1s/^\xEF\xBB\xBF//; s/@VERSION@/$version/; s/@ARCH@/$arch/"; } >"$stage/使用说明.txt"
  python3 scripts/zip_for_windows.py "$out/$name.zip" "$stage" "$stamp"
done
rm -rf "$out/stage"
# The names in the C locale's order, the same on every machine.
(cd "$out" && export LC_ALL=C && sha256sum -- *.zip >SHA256SUMS)
echo "Packages in $out (symbols in $symbols):"
(cd "$out" && ls -l -- *.zip && cat SHA256SUMS)
