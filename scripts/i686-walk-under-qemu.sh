#!/usr/bin/env bash
# Runs the save step walk (store_save_kill_tests without its soak) of the
# i686 build under 32-bit Wine on a machine that cannot start 32-bit programs
# itself: a kernel built without 32-bit support, or a hypervisor that faults
# on 32-bit code (/usr/lib/wine/wine: "Exec format error"). There the i686
# Wine suite is skipped; this runs that one test of it, with Wine's 32-bit
# programs under qemu-i386 user-mode emulation. Slow (a few minutes, about
# seven the first time) and not part of CI.
#
# Wine and qemu come from a Debian trixie chroot: its qemu starts a 32-bit
# Wine program in about a second, bookworm's (7.2) takes a minute and has
# hung the walk. qemu is registered for 32-bit programs only inside a user
# namespace of this script's own (binfmt_misc per namespace, Linux 6.7 or
# later), so nothing else on the machine, scripts/test.sh's check included,
# starts 32-bit programs through it. The namespace's PID namespace ends every
# process of the run with it.
#
# Needs: root, network access the first time (debootstrap, Wine) to the
# Debian mirror that this machine's own package sources use (read from
# /etc/apt at run time; SY_DEBIAN_MIRROR names another), the build tools of
# scripts/install-deps.sh. Tests HEAD, not the working tree. Leaves, in the
# project's build folder:
#   build/i686-chroot  the chroot (SY_I686_CHROOT, some 4.5 GB), with its Wine
#                      prefix in /walk-prefix, and its lock file beside;
#   build/i686-walk    the commit's sources (src) and build (tree), built
#                      again when HEAD changes (SY_I686_BUILD).
# Usage: scripts/i686-walk-under-qemu.sh [more GoogleTest arguments...]
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
chroot_dir=${SY_I686_CHROOT:-$root/build/i686-chroot}
build=${SY_I686_BUILD:-$root/build/i686-walk}
prefix=/walk-prefix  # inside the chroot
bin=/mnt/sy-bin           # the build's bin folder, inside the chroot

# Second part, in the namespace: qemu for 32-bit ELF programs, the chroot's
# file systems, then Wine.
if [ "${1:-}" = --in-namespace ]; then
  shift
  mount -t binfmt_misc binfmt_misc /proc/sys/fs/binfmt_misc
  magic='\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00'
  mask='\xff\xff\xff\xff\xff\xfe\xfe\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff'
  # F: the interpreter is opened now, so the path is the chroot's from outside.
  printf '%s' ":sy-i386:M::$magic:$mask:$chroot_dir/usr/bin/qemu-i386:F" >/proc/sys/fs/binfmt_misc/register
  mount -t proc proc "$chroot_dir/proc"
  mount --rbind /dev "$chroot_dir/dev"
  mkdir -p "$chroot_dir$bin"
  mount --bind "$build/tree/bin" "$chroot_dir$bin"
  # A 64-bit prefix as in the i686 CTest suite (scripts/wine-env.sh): the
  # 64-bit wineserver runs natively, only the 32-bit programs are emulated.
  # The graphics driver is null: the test shows no windows and there is no
  # display.
  exec chroot "$chroot_dir" env -i PATH=/usr/bin:/bin HOME=/root LC_ALL=zh_CN.UTF-8 \
    WINEPREFIX="$prefix" WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" \
    WINELOADER=/usr/lib/wine/wine64 bash -c '
      set -euo pipefail
      wine=/usr/lib/wine/wine64 wineserver=/usr/lib/wine/wineserver
      if [ ! -f "$WINEPREFIX/.sy-ready" ]; then
        echo "== making the Wine prefix $WINEPREFIX in the chroot"
        # A failed start shows in the next step, which needs the prefix.
        "$wine" wineboot -i >/dev/null 2>&1 || true
        "$wine" reg add "HKCU\\Software\\Wine\\Drivers" /v Graphics /d null /f >/dev/null
        "$wineserver" -w
        touch "$WINEPREFIX/.sy-ready"
      fi
      echo "== under $("$wine" --version) and $(qemu-i386 --version | head -n 1)"
      status=0
      "$wine" "$0/store_save_kill_tests.exe" --gtest_color=no "--gtest_filter=-*soak*" "$@" </dev/null || status=$?
      "$wineserver" -k >/dev/null 2>&1 || true
      exit "$status"' "$bin" "$@"
fi

[ "$(id -u)" = 0 ] || { echo "$0: needs root (debootstrap, namespaces)" >&2; exit 1; }
self="$root/scripts/$(basename "${BASH_SOURCE[0]}")"
start=$SECONDS
mkdir -p "$(dirname "$chroot_dir")"
exec 9>"$chroot_dir.lock"
flock 9  # one run at a time: they would share the chroot and its prefix

# The sources of this machine's package manager, one "<URI> <suite>
# <components...>" line each, in apt's order: the one-line form
# (sources.list, sources.list.d/*.list) and the deb822 form
# (sources.list.d/*.sources). Only "deb" sources, not disabled ones.
apt_sources() {
  local file
  for file in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -f "$file" ] || continue
    # deb [option=value ...] URI suite components...
    awk '$1 == "deb" { i = 2; if ($i ~ /^\[/) { while (i < NF && $i !~ /\]$/) i++; i++ }
                       line = $i; for (j = i + 1; j <= NF && $j !~ /^#/; j++) line = line " " $j; print line }' "$file"
  done
  for file in /etc/apt/sources.list.d/*.sources; do
    [ -f "$file" ] || continue
    awk 'function flush(   n, m, k, l, u, s) {
           if (types ~ /(^| )deb( |$)/ && enabled != "no") {
             n = split(uris, u, " "); m = split(suites, s, " ")
             for (k = 1; k <= n; k++) for (l = 1; l <= m; l++) print u[k], s[l], components
           }
           types = uris = suites = components = enabled = ""
         }
         FNR == 1 { flush() }
         /^[ \t]*#/ { next }
         /^[ \t]*$/ { flush(); next }
         /^[A-Za-z-]+:/ {
           key = tolower($1); sub(/:.*/, "", key)
           value = $0; sub(/^[^:]*:[ \t]*/, "", value)
           if (key == "types") types = value; else if (key == "uris") uris = value
           else if (key == "suites") suites = value; else if (key == "components") components = value
           else if (key == "enabled") enabled = tolower(value)
         }
         END { flush() }' "$file"
  done
}

# The Debian archive this machine installs from: the first source of its own
# release (the suite named by its codename, not -security or -updates) with
# the component main. Any mirror of that archive also holds trixie.
debian_mirror() {
  local codename
  codename=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
  apt_sources | awk -v codename="$codename" '
    $2 == codename && (" " $0 " ") ~ / main / && $1 ~ /^(https?|ftp|file):/ { print $1; exit }'
}

if [ ! -f "$chroot_dir/.sy-ready" ]; then
  mirror=${SY_DEBIAN_MIRROR:-$(debian_mirror)}
  if [ -z "$mirror" ]; then
    echo "$0: no Debian archive of this machine's release in /etc/apt/sources.list or" \
      "/etc/apt/sources.list.d; name a Debian mirror in SY_DEBIAN_MIRROR" >&2
    exit 1
  fi
  echo "== making the chroot $chroot_dir (Debian trixie with Wine and qemu, from $mirror)"
  command -v debootstrap >/dev/null || DEBIAN_FRONTEND=noninteractive apt-get install -y -qq debootstrap >/dev/null
  rm -rf "$chroot_dir"  # what a broken attempt left; no mount of ours outlives its namespace
  debootstrap --variant=minbase --arch=amd64 trixie "$chroot_dir" "$mirror" >/dev/null
  chroot "$chroot_dir" dpkg --add-architecture i386
  chroot "$chroot_dir" apt-get update -qq
  # qemu-user without its recommended binfmt package: the namespace registers
  # qemu itself. Outside it, the i386 packages' helpers cannot run: their
  # set-up steps say "Exec format error", which leaves caches Wine does not use.
  chroot "$chroot_dir" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends \
    wine wine64 wine32:i386 qemu-user locales >/dev/null
  # Wine maps Chinese file names through the locale; the tests expect code page 936.
  echo 'zh_CN.UTF-8 UTF-8' >"$chroot_dir/etc/locale.gen"
  chroot "$chroot_dir" locale-gen >/dev/null
  touch "$chroot_dir/.sy-ready"
fi

commit=$(git -C "$root" rev-parse HEAD)
if [ "$(cat "$build/commit" 2>/dev/null)" != "$commit" ] || [ ! -f "$build/tree/bin/sy_save_driver.exe" ] ||
  [ ! -f "$build/tree/bin/store_save_kill_tests.exe" ]; then
  echo "== building the i686 test programs of $commit in $build"
  "$root/scripts/install-deps.sh"
  rm -rf "$build"
  mkdir -p "$build/src"
  git -C "$root" archive HEAD | tar -x -C "$build/src"
  cmake -S "$build/src" -B "$build/tree" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$build/src/cmake/mingw-w64-i686.cmake" >/dev/null
  cmake --build "$build/tree" -j"$(nproc)" --target store_save_kill_tests sy_save_driver >/dev/null
  echo "$commit" >"$build/commit"
fi

echo "== store_save_kill_tests (i686) of $commit"
status=0
# --kill-child: were this script killed, the namespace and all in it go too.
SY_I686_CHROOT=$chroot_dir SY_I686_BUILD=$build unshare --map-root-user --mount --pid --fork --kill-child \
  "$self" --in-namespace "$@" || status=$?
echo "== $([ "$status" = 0 ] && echo passed || echo "FAILED ($status)") after $((SECONDS - start)) s"
exit "$status"
