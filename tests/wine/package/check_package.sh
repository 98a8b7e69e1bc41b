#!/usr/bin/env bash
# Checks one release package and unpacks it as a user would, into a folder
# whose name has spaces and Chinese characters, for the build's black-box
# tests under code page 936 to run its programs there (the folder's Windows
# name goes in <build-dir>/package-programs.txt; sy_on_package_programs in
# cmake/sy_testing.cmake).
#   check_package.sh <package-dir> <package-name> <PE machine, hex> <build-dir>
# Exit code 77 (a skip for CTest) when the package has not been made.
set -euo pipefail
package_dir=$1 name=$2 machine=$3 build=$4
zip="$package_dir/$name.zip"
# scripts/test.sh holds this lock while it makes the packages, beside the
# tests that begin with this one.
[ ! -e "$package_dir.lock" ] || flock "$package_dir.lock" true
# Until this run has unpacked a package, the black-box tests run the build's
# own programs.
marker="$build/package-programs.txt"
rm -f "$marker"
if [ ! -f "$zip" ]; then
  echo "No package $zip: run scripts/package.sh first."
  exit 77
fi
failures=0
fail() { echo "FAILED: $*"; failures=$((failures + 1)); }

echo "== $name.zip: checksum and content"
(cd "$package_dir" && grep " $name.zip\$" SHA256SUMS | sha256sum -c --quiet) || fail "SHA256SUMS does not match $name.zip"

# The names as stored: GBK without the UTF-8 flag (what Chinese Windows reads),
# the programs of this architecture, stripped and linked to the symbol files
# that scripts/package.sh keeps in build/symbols, the texts with CR LF line
# ends.
python3 - "$zip" "$name" "$machine" "$package_dir/../symbols/$name" <<'PY' || fail "content of $name.zip"
import os, struct, sys, zipfile, zlib
archive, top, machine, symbols = sys.argv[1], sys.argv[2], int(sys.argv[3], 16), sys.argv[4]
z = zipfile.ZipFile(archive)
names = sorted(i.filename.encode("cp437").decode("gbk") for i in z.infolist())
expected = sorted(top + "/" + n for n in ["", "LICENSE", "edit.exe", "shuoyun.opt", "使用说明.txt"])
ok = True
def check(condition, message):
    global ok
    if not condition:
        print("  " + message); ok = False

def sections(image, pe):
    """The PE image's sections by name: (virtual size, file offset)."""
    count, symbol_table, symbol_count = struct.unpack_from("<H", image, pe + 6)[0], *struct.unpack_from("<II", image, pe + 12)
    table = pe + 24 + struct.unpack_from("<H", image, pe + 20)[0]
    strings = symbol_table + 18 * symbol_count
    found = {}
    for i in range(count):
        name, size, start = struct.unpack_from("<8sI8xI", image, table + 40 * i)
        name = name.rstrip(b"\0").decode("latin-1")
        if name.startswith("/"):  # a long name, kept in the string table
            at = strings + int(name[1:])
            name = image[at:image.index(b"\0", at)].decode("latin-1")
        found[name] = (size, start)
    return found

def check_stripped(plain, image, pe):
    check(struct.unpack_from("<I", image, pe + 16)[0] == 0, f"{plain} still has its symbol table")
    found = sections(image, pe)
    check(not [n for n in found if n.startswith(".debug")], f"{plain} still has debug sections: {sorted(found)}")
    if ".gnu_debuglink" not in found:
        check(False, f"{plain} has no debug link to its symbol file")
        return
    size, start = found[".gnu_debuglink"]
    link = image[start:start + size]
    linked = link[:link.index(b"\0")].decode("latin-1")
    crc = struct.unpack_from("<I", link, (len(linked) + 4) & ~3)[0]
    check(linked == plain + ".debug", f"{plain} links to the symbol file {linked}")
    kept = os.path.normpath(os.path.join(symbols, linked))
    if not os.path.isfile(kept):
        check(False, f"the symbol file {kept} of {plain} was not kept")
    else:
        with open(kept, "rb") as f:
            check(zlib.crc32(f.read()) == crc, f"{kept} is not the symbol file of the shipped {plain}")
check(names == expected, f"entries {names}, expected {expected}")
check(all(not i.flag_bits & 0x800 for i in z.infolist()), "a name is flagged as UTF-8")
for info in z.infolist():
    plain = info.filename.encode("cp437").decode("gbk").split("/")[-1]
    data = z.read(info)
    if plain in ("edit.exe", "shuoyun.opt"):
        pe = struct.unpack_from("<I", data, 0x3C)[0]
        is_program = data[pe:pe + 4] == b"PE\0\0" and struct.unpack_from("<H", data, pe + 4)[0] == machine
        check(is_program, f"{plain} is not a program for machine {machine:#06x}")
        if is_program:
            check_stripped(plain, data, pe)
    elif plain in ("LICENSE", "使用说明.txt"):
        check(data.count(b"\n") == data.count(b"\r\n") > 0, f"{plain} has line ends other than CR LF")
        if plain == "使用说明.txt":
            # Exactly one byte-order mark, then the title with the version and
            # architecture filled in: a second mark would be an invisible
            # character at the start of the title.
            version, arch = top.rsplit("-", 2)[1:]
            first = f"\ufeff朔云中文输入法工具 {version}（{arch}）使用说明\r\n".encode("utf-8")
            line = data[:data.find(b"\n") + 1]
            check(line == first, f"the guide's first line is {line.decode('utf-8', 'replace')!r} "
                                 f"({line[:8].hex(' ')} ...), expected {first.decode('utf-8')!r}")
            text = data[3:].decode("utf-8")
            # Both copies a user may find beside a table are explained, and the
            # journal that puts the old content back.
            for needle in ["shuoyun.ini", "系统目录", "shuoyun.opt [98] [窗口句柄]", "edit.exe <文件>",
                           ".存盘前-", ".另存-", ".存盘中"] + \
                          [f"\r\n  {n} " for n in ("2 ", "3 ", "5 ", "32")]:
                check(needle in text, f"the guide does not mention {needle!r}")
            check("@" not in text, "the guide has a placeholder left")
sys.exit(0 if ok else 1)
PY

# A package older than the build's programs is not theirs (they were built
# again since): its content is checked above, but the tests take the build's.
unpack="$build/package-programs/朔云 中文 工具 $name"
rm -rf "$build/package-programs"
if [ "$zip" -nt "$build/bin/edit.exe" ] && [ "$zip" -nt "$build/bin/shuoyun.opt" ]; then
  mkdir -p "$unpack"
  unzip -q "$zip" -d "$unpack"
  [ -f "$unpack/$name/使用说明.txt" ] || fail "unzip did not restore the guide's Chinese name"
  # Wine's drive Z: is the root of the Unix file system.
  if [ "$failures" = 0 ]; then
    printf 'Z:%s\n' "$(printf '%s' "$unpack/$name" | tr / '\\')" >"$marker"
    echo "== the black-box tests under code page 936 run the programs in $(cat "$marker")"
  fi
else
  echo "== $name.zip is older than the build's programs: the black-box tests run the build's own"
fi

if [ "$failures" != 0 ]; then
  echo "$failures check(s) of $name failed."
  exit 1
fi
echo "$name: all checks passed."
