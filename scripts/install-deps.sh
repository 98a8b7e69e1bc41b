#!/usr/bin/env bash
# Installs what building and testing need, and only what is missing, on Debian.
# Safe to run again: with everything present it changes nothing.
#   scripts/install-deps.sh [--check] [native|build|run]...
# native: what the native build of the core and its tests need (CMake, Ninja,
# g++, GoogleTest); build: that and MinGW-w64 for both Windows architectures;
# run: what running the Windows programs needs (Wine, Xvfb, fonts, the zh_CN
# locale). Without a group, all. scripts/test.sh starts the native tests at
# once where their group is there, installs the build group, and the run
# group while the Windows builds run. With --check nothing is installed: the exit status says whether
# something is missing (1) or not (0).
# Extras on request: SY_WITH_PICTURES=1 (ImageMagick, xdotool),
# SY_WITH_PACKAGING=1 (python3, unzip), SY_WITH_FUZZ=1 (clang and the
# libFuzzer runtime, which scripts/fuzz.sh would otherwise install with an
# apt-get run of its own), SY_WITH_BENCH=1 (Google Benchmark).
# Everything missing comes in one apt-get run, which says in one line what
# it installs: a fresh machine takes a few minutes here.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

check=0
native=0
build=0
run=0
for arg in "$@"; do
  case "$arg" in
    --check) check=1 ;;
    native) native=1 ;;
    build) build=1 native=1 ;;
    run) run=1 ;;
    *) echo "install-deps.sh: unknown group $arg (native, build, run)" >&2; exit 2 ;;
  esac
done
if [ "$native" = 0 ] && [ "$run" = 0 ]; then
  native=1
  build=1
  run=1
fi

packages=()
need() { packages+=("$1"); }

if [ "$native" = 1 ]; then
  command -v cmake >/dev/null || need cmake
  command -v make >/dev/null || need make
  command -v ninja >/dev/null || need ninja-build
  command -v g++ >/dev/null || need g++
  [ -f /usr/src/googletest/CMakeLists.txt ] || need googletest
  [ -f /usr/include/gtest/gtest.h ] || need libgtest-dev
  if [ "${SY_WITH_FUZZ:-0}" = 1 ]; then
    command -v clang++ >/dev/null || need clang
    # Debian ships the libFuzzer runtime apart from the compiler.
    compgen -G '/usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a' >/dev/null || need libclang-rt-dev
  fi
  if [ "${SY_WITH_BENCH:-0}" = 1 ]; then
    [ -f /usr/include/benchmark/benchmark.h ] || need libbenchmark-dev
  fi
fi

if [ "$build" = 1 ]; then
  command -v x86_64-w64-mingw32-g++-posix >/dev/null || need g++-mingw-w64-x86-64-posix
  command -v i686-w64-mingw32-g++-posix >/dev/null || need g++-mingw-w64-i686-posix
  if [ "${SY_WITH_PACKAGING:-0}" = 1 ]; then
    command -v python3 >/dev/null || need python3
    command -v unzip >/dev/null || need unzip
  fi
fi

if [ "$run" = 1 ]; then
  [ -x /usr/lib/wine/wine64 ] || { need wine; need wine64; }
  # The 32-bit programs run in a 64-bit prefix, as on 64-bit Windows; Wine's
  # 32-bit loader comes from Debian's i386 architecture. A kernel that
  # refuses 32-bit programs could not start it: there the i686 suite is
  # skipped, and its packages, a hundred or so, are not worth installing.
  if [ ! -x /usr/lib/wine/wine ] && "$here/can-run-32-bit.sh" >/dev/null; then
    need wine32:i386
    add_i386=1
  fi
  command -v xvfb-run >/dev/null || need xvfb
  command -v xauth >/dev/null || need xauth
  # scripts/x-keyboard-without-modifiers.py, for the tests' screens.
  command -v python3 >/dev/null || need python3
  command -v flock >/dev/null || need util-linux
  command -v fc-match >/dev/null || need fontconfig
  fc-list 2>/dev/null | grep -qi 'WenQuanYi Micro Hei' || need fonts-wqy-microhei
  # Wine's own fonts: Wine draws the caption buttons (close, minimise,
  # maximise) with its Marlett font, which scripts/wine-env.sh puts into each
  # prefix; without it they come out as letters ("r" for close).
  [ -f /usr/share/wine/fonts/marlett.ttf ] || need fonts-wine
  [ -f /usr/share/i18n/SUPPORTED ] || need locales
  if [ "${SY_WITH_PICTURES:-0}" = 1 ]; then
    command -v import >/dev/null && import -version >/dev/null 2>&1 || need imagemagick
    command -v xdotool >/dev/null || need xdotool
  fi
  # Wine maps Chinese file names through the process locale, so zh_CN.UTF-8
  # must exist.
  locale -a 2>/dev/null | grep -qi '^zh_CN\.utf-\?8$' || make_locale=1
fi

if [ "$check" = 1 ]; then
  [ ${#packages[@]} = 0 ] && [ "${make_locale:-0}" = 0 ]
  exit
fi

sudo=""
[ "$(id -u)" = 0 ] || sudo=sudo

if [ ${#packages[@]} -gt 0 ]; then
  fresh_lists=0
  if [ "${add_i386:-0}" = 1 ] && ! dpkg --print-foreign-architectures | grep -qx i386; then
    $sudo dpkg --add-architecture i386
  elif find /var/lib/apt/lists -maxdepth 1 -name '*_Packages*' -mmin -60 2>/dev/null | grep -q .; then
    # Read within the hour, by the build group's run of this script when
    # scripts/test.sh installs the run group while building.
    fresh_lists=1
  fi
  if [ "$fresh_lists" = 0 ]; then
    echo "Reading the package lists (apt-get update)"
    $sudo apt-get update -qq
  fi
  echo "Installing ${packages[*]} and what they need (a few minutes on a fresh machine)"
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${packages[@]}" >/dev/null
fi

if [ "${make_locale:-0}" = 1 ]; then
  echo "Generating the zh_CN.UTF-8 locale"
  $sudo sed -i 's/^# *\(zh_CN\.UTF-8 UTF-8\)/\1/' /etc/locale.gen
  grep -q '^zh_CN.UTF-8 UTF-8' /etc/locale.gen || echo 'zh_CN.UTF-8 UTF-8' | $sudo tee -a /etc/locale.gen >/dev/null
  $sudo locale-gen >/dev/null
fi
