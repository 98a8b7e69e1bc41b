#!/usr/bin/env bash
# Checks that a commit's release packages are reproducible: clones it twice,
# into two temporary folders at paths of different lengths, makes the
# packages in each (scripts/package.sh: both architectures) and compares the
# ZIPs, SHA256SUMS and the kept symbol files byte for byte. On a difference it
# names the file in the ZIP that differs and, for a program, the PE section of
# its first differing byte.
#
#   scripts/check-reproducible.sh [--keep] [<commit>]
#       Clones <commit> (default: the current commit; uncommitted changes are
#       not part of the check). --keep leaves the clones for a closer look.
#   scripts/check-reproducible.sh --against <build dir>
#       Clones the current commit once and compares its packages with those
#       that <build dir> holds already (scripts/test.sh checks its own
#       packages so). Refused (exit 77) while tracked files have
#       uncommitted changes, which the packages there may contain.
#   scripts/check-reproducible.sh --compare <build dir> <build dir>
#       Only compares the packages two build trees hold already (for
#       example from two machines).
#
# A packaging run builds only the programs: about a minute each on an idle
# 2-core machine. Exit code 0 when everything is the same, 1 when something
# differs, 2 when a build failed.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

# same_file <first> <second> <name to report>
#   cmp, and on a difference the hint where it lies.
same_file() {
  if cmp -s "$1" "$2"; then
    return 0
  fi
  echo "DIFFERENT: $3"
  case "$3" in
    *.zip) zip_hint "$1" "$2" ;;
    *) byte_hint "$1" "$2" "  " ;;
  esac
  return 1
}

# byte_hint <first> <second> <indent>
#   The first differing byte, the number of differing bytes and, in a PE
#   file, the header or section that holds the first one.
byte_hint() {
  python3 - "$1" "$2" "$3" <<'PY'
import struct, sys
a, b = (open(p, "rb").read() for p in sys.argv[1:3])
indent = sys.argv[3]
if len(a) != len(b):
    print(f"{indent}sizes {len(a)} and {len(b)} bytes")
first = next((i for i in range(min(len(a), len(b))) if a[i] != b[i]), min(len(a), len(b)))
count = sum(x != y for x, y in zip(a, b))
where = ""
if a[:2] == b"MZ" and len(a) > 0x40:
    pe = struct.unpack_from("<I", a, 0x3C)[0]
    if a[pe:pe + 4] == b"PE\0\0":
        sections, optional = struct.unpack_from("<H", a, pe + 6)[0], struct.unpack_from("<H", a, pe + 20)[0]
        table = pe + 24 + optional
        if first < struct.unpack_from("<I", a, pe + 24 + 60)[0]:  # SizeOfHeaders
            where = " (PE headers: the time stamp is at %#x, the checksum at %#x)" % (pe + 8, pe + 24 + 64)
        else:
            where = " (after the sections: the symbol and string tables)"
        for i in range(sections):
            # Name, size of raw data and its file offset; a long name shows
            # as its string table reference ("/4").
            name, size, start = struct.unpack_from("<8s8xII", a, table + 40 * i)
            name = name.rstrip(b"\0").decode("latin-1")
            if start <= first < start + size:
                where = f" (section {name})"
print(f"{indent}first difference at byte {first:#x}{where}; {count} differing bytes")
PY
}

# zip_hint <first zip> <second zip>
#   Which entries differ, or that only the archive's own headers do.
zip_hint() {
  local scratch
  scratch=$(mktemp -d)
  unzip -q "$1" -d "$scratch/1"
  unzip -q "$2" -d "$scratch/2"
  local listed=0 entry
  while IFS= read -r entry; do
    listed=1
    if [ ! -f "$scratch/1/$entry" ] || [ ! -f "$scratch/2/$entry" ]; then
      echo "  $entry: in one archive only"
    elif ! cmp -s "$scratch/1/$entry" "$scratch/2/$entry"; then
      echo "  $entry differs"
      byte_hint "$scratch/1/$entry" "$scratch/2/$entry" "    "
    fi
  done < <( (cd "$scratch/1" && find . -type f; cd "$scratch/2" && find . -type f) | sed 's|^\./||' | LC_ALL=C sort -u)
  if [ "$listed" = 1 ] && diff -rq "$scratch/1" "$scratch/2" >/dev/null; then
    echo "  every entry's content is the same; the entries' headers (dates, attributes, order) differ:"
    diff <(cd "$(dirname "$1")" && unzip -Zv "$(basename "$1")") <(cd "$(dirname "$2")" && unzip -Zv "$(basename "$2")") |
      head -20 | sed 's/^/    /'
  fi
  rm -rf "$scratch"
}

# compare <build dir> <build dir>
compare() {
  local a=$1 b=$2 status=0 file
  local -a files
  mapfile -t files < <(for tree in "$a" "$b"; do
    (cd "$tree" && for dir in package symbols; do [ ! -d "$dir" ] || find "$dir" -type f; done)
  done | LC_ALL=C sort -u)
  if [ ${#files[@]} = 0 ]; then
    echo "No packages in $a or $b: run scripts/package.sh first."
    return 2
  fi
  for file in "${files[@]}"; do
    if [ ! -f "$a/$file" ] || [ ! -f "$b/$file" ]; then
      echo "DIFFERENT: $file is made in one build only"
      status=1
    elif same_file "$a/$file" "$b/$file" "$file"; then
      echo "same: $file"
    else
      status=1
    fi
  done
  return $status
}

main() {
  if [ "${1:-}" = --compare ]; then
    [ $# = 3 ] || { sed -n '2,/^set /p' "$0" | sed '$d; s/^# \{0,1\}//'; exit 2; }
    for tree in "$2" "$3"; do
      [ -d "$tree" ] || { echo "No build tree $tree."; exit 2; }
    done
    status=0
    compare "$2" "$3" || status=$?
    case $status in
      0) echo "The packages are the same." ;;
      1) echo "The packages differ." ;;
    esac
    exit $status
  fi

  keep=0 against=""
  if [ "${1:-}" = --keep ]; then
    keep=1
    shift
  fi
  if [ "${1:-}" = --against ]; then
    [ $# = 2 ] && [ -d "$2/package" ] || { echo "No packages in ${2:-?}: run scripts/package.sh first."; exit 2; }
    against=$(cd "$2" && pwd)
    set --
    if [ -n "$(git -C "$root" status --porcelain --untracked-files=no)" ]; then
      echo "Not checked: tracked files have uncommitted changes, so the packages in $against need not be the commit's."
      exit 77
    fi
  fi
  commit=$(git -C "$root" rev-parse --verify "${1:-HEAD}^{commit}")
  if [ -z "${1:-}" ] && [ -n "$(git -C "$root" status --porcelain --untracked-files=no)" ]; then
    echo "Note: uncommitted changes are not part of the check."
  fi

  work=$(mktemp -d "${TMPDIR:-/tmp}/sy-reproducible.XXXXXX")
  cleanup() {
    if [ "$keep" = 1 ]; then
      echo "The clones stay in $work."
    else
      rm -rf "$work"
    fi
  }
  trap cleanup EXIT

  # A path compiled into a program would shift or change its bytes between
  # these two.
  clones=("$work/1/shuoyun" "$work/second-clone/of/the/shuoyun-tools")
  # Against a build tree: that tree is the first clone, at a path of its own.
  [ -z "$against" ] || clones=("${clones[1]}")
  for clone in "${clones[@]}"; do
    echo "== Commit ${commit:0:12} in $clone"
    git clone --quiet --no-checkout "$root" "$clone"
    git -C "$clone" checkout --quiet --detach "$commit"
    started=$SECONDS
    if ! (cd "$clone" && scripts/package.sh) >"$clone.log" 2>&1; then
      tail -n 30 "$clone.log"
      echo "scripts/package.sh failed in $clone (log: $clone.log)."
      keep=1
      exit 2
    fi
    echo "   packages made in $((SECONDS - started)) s"
  done

  echo "== Comparison"
  local first=${against:-${clones[0]}/build} second=${clones[${#clones[@]} - 1]}/build
  if compare "$first" "$second"; then
    echo "Reproducible: both clones of ${commit:0:12} give the same packages:"
    cat "$first/package/SHA256SUMS"
  else
    echo "NOT reproducible: the clones of ${commit:0:12} give different packages."
    exit 1
  fi
}

# Bash reads a script as it runs it: with the whole work inside one function
# that is read before it starts, a checkout that changes this file during the
# long builds cannot change what runs.
main "$@"
exit
