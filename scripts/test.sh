#!/usr/bin/env bash
# Builds everything and runs every test: the portable core natively (with
# AddressSanitizer and UBSan) and its fuzz targets, then the Windows builds of
# both architectures (x86_64 and i686) under Wine and Xvfb, each with the
# release package made from it unpacked and run. Installs whatever is missing
# on the way, each part before the first stage that needs it. Ends with
# CTest's summaries and a table of the stages' times.
#
# SY_TEST_REPRODUCIBLE=1 adds a stage beside the Wine suites: a clone of the
# commit at another path must give the same packages byte for byte. It costs
# two more builds of the programs (about a minute and a half on two busy
# cores), which would take the run past its eight minutes on a slow day, so
# CI leaves it to scripts/check-reproducible.sh.
#
# The stages overlap so that both cores stay busy: the native core and the
# fuzz targets build and run beside the installs and the Windows builds;
# Wine and Xvfb are installed, and the Wine prefix made, while the Windows
# programs build; the x86_64 suite starts once its programs are built, beside
# the i686 build and the packaging, and the i686 suite beside it once that is
# built, each with CTest running its tests in parallel (the locks that keep
# tests apart are in cmake/sy_testing.cmake). Each stage
# writes its output to build/test-logs/<stage>.log; a failing stage's log is
# shown at the end.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
source scripts/wine-env.sh
export SY_WITH_PACKAGING=1 SY_WITH_FUZZ=1

jobs=$(nproc 2>/dev/null || echo 2)
# Tests under Wine mostly wait for windows, files and processes; more run at
# once than there are cores.
wine_jobs=${SY_WINE_JOBS:-$((jobs * 2))}
logs=build/test-logs
rm -rf "$logs"
mkdir -p "$logs"

# Each stage's CPU time is read from a cpuacct control group of its own where
# one can be made (root): it counts the Wine servers and every program the
# tests start, which leave the stage's process tree. Elsewhere it is the CPU
# time of the processes the stage waited for.
cgroups=/sys/fs/cgroup/cpuacct
cgroup_prefix="$cgroups/sy-test-$$"
if ! mkdir "$cgroup_prefix" 2>/dev/null; then
  cgroup_prefix=""
fi

# stage <name> <command...>: runs the command with its output in the stage's
# log, and writes its status, wall and CPU seconds to <name>.time.
stage() {
  local name=$1
  shift
  (
    set +e
    group=""
    if [ -n "$cgroup_prefix" ] && mkdir "$cgroup_prefix/$name" 2>/dev/null; then
      group="$cgroup_prefix/$name"
      echo "$BASHPID" >"$group/cgroup.procs"
    fi
    start=$(date +%s.%N)
    "$@" >"$logs/$name.log" 2>&1
    status=$?
    end=$(date +%s.%N)
    if [ -n "$group" ]; then
      cpu=$(awk '{ printf "%.1f", $1 / 1e9 }' "$group/cpuacct.usage")
    else
      # user and system time of the children, as "XmY.YYYs" pairs
      cpu=$(times | awk 'NR == 2 { t = 0; for (i = 1; i <= 2; ++i) { split($i, p, /[ms]/); t += p[1] * 60 + p[2] } printf "%.1f", t }')
    fi
    echo "$status $(awk -v s="$start" -v e="$end" 'BEGIN { printf "%.1f", e - s }') $cpu" >"$logs/$name.time"
    echo "== $name: $([ "$status" = 0 ] && echo done || echo "FAILED ($status)") after $(cut -d' ' -f2 "$logs/$name.time") s"
    exit 0
  )
}

# The prefixes' wineservers (and with them every Wine process the tests
# started in them) and the screens of their setups end with their suite and,
# whatever happens, with this script: each build tree has a prefix per Wine
# setup (cmake/sy_testing.cmake), whose fixture's end an interrupted CTest
# never reaches.
stop_wine() {
  local tree=$1 prefix
  for prefix in "$tree"/wineprefix*/; do
    [ -d "$prefix" ] || continue
    (SY_WINEPREFIX="${prefix%/}" && sy_wine_env "$tree" && sy_wine_setup_stop) >/dev/null 2>&1 || true
  done
}
# A process and everything it started, children first seen, by PID.
stop_tree() {
  local child
  for child in $(ps -o pid= --ppid "$1" 2>/dev/null); do
    stop_tree "$child"
  done
  kill "$1" 2>/dev/null || true
}
finish() {
  # A lane still running (the script was interrupted or failed early) goes
  # with its tests before the prefixes' Wine ends.
  local lane
  for lane in ${core_lane:-} ${wine_lane:-} ${x64_lane:-} ${reproducible_lane:-}; do
    stop_tree "$lane"
  done
  stop_wine build/windows
  stop_wine build/windows-x86
  # Every stage has ended by now; an empty group can go.
  if [ -n "$cgroup_prefix" ]; then
    rmdir "$cgroup_prefix"/* "$cgroup_prefix" 2>/dev/null || true
  fi
}
trap finish EXIT

native() {
  cmake --preset native-asan >/dev/null && cmake --build --preset native-asan -j"$jobs" &&
    ctest --preset native-asan -j"$jobs"
}
# Every fuzz target over its seed corpus, then a few seconds of fuzzing.
fuzz() { scripts/fuzz.sh 5; }
# build <preset> [cmake --build arguments...]
build() {
  local preset=$1
  shift
  cmake --preset "$preset" >/dev/null && cmake --build --preset "$preset" -j"$jobs" "$@"
}
# The build tree's Wine prefix, made on an X display of its own: Wine's
# first start in it shows its desktop.
make_prefix() {
  scripts/xvfb-display.sh 1024x768 bash -c 'source scripts/wine-env.sh && sy_wine_env "$1" && sy_wine_prefix_ready' _ "$1"
}
# One Windows suite on an X display of its own; the 32-bit one leaves out
# what does not depend on the architecture and costs the most time: the runs
# under other code pages.
wine_suite() {
  local preset=$1 status=0
  shift
  scripts/xvfb-display.sh 1024x768 ctest --preset "$preset" -j"$wine_jobs" "$@" || status=$?
  stop_wine "build/$preset"
  return "$status"
}

# The 32-bit programs need Wine's 32-bit loader, which a kernel built without
# 32-bit support refuses to start ("Exec format error"). There the i686 suite
# cannot run at all: it is reported as skipped, with the reason, never as
# passed. Asked before Wine is installed; asked Wine itself before the suite.
x86_skipped=$(scripts/can-run-32-bit.sh) || true
wine_runs_32_bit() {
  local out
  out=$(/usr/lib/wine/wine --version 2>&1) && return 0
  x86_skipped="this machine cannot start 32-bit programs: $(printf '%s\n' "$out" | tail -n 1 | sed "s/^.*: line [0-9]*: //")"
  return 1
}

# The native core's lane, beside the installs and the Windows builds.
start_core_lane() {
  { stage native native && stage fuzz fuzz; } &
  core_lane=$!
}

echo "== Native core, fuzz targets and Windows builds (logs in $logs)"
start_all=$(date +%s)
# The native tools are on a fresh machine of ours; where they are, the core
# builds and runs while the rest is installed.
core_lane=""
scripts/install-deps.sh --check native && start_core_lane
stage install-build scripts/install-deps.sh build
sed -n 's/^/   /p' "$logs/install-build.log"
[ -n "$core_lane" ] || start_core_lane
# Wine, Xvfb and the fonts while the Windows programs build, then the build
# tree's Wine prefix, which the first Wine test would otherwise make.
mkdir -p build/windows
{ stage install-run scripts/install-deps.sh run && stage wine-prefix make_prefix build/windows; } &
wine_lane=$!
stage build-windows build windows

# The x86_64 suite starts now, beside the i686 build and the packaging: its
# package_tests waits for the packages under build/package.lock, which this
# script holds until they are made (tests/wine/package/check_package.sh).
exec 9>build/package.lock
flock 9
wait "$wine_lane"
wine_lane=""
sed -n 's/^/   /p' "$logs/install-run.log"
[ -n "$x86_skipped" ] || wine_runs_32_bit || true

echo "== Tests under Wine: windows now, windows-x86 once it is built"
if [ "$(cut -d' ' -f1 "$logs/build-windows.time")" = 0 ] && [ "$(cut -d' ' -f1 "$logs/install-run.time")" = 0 ]; then
  stage wine-windows wine_suite windows 9>&- &
  x64_lane=$!
else
  x64_lane=""
fi
if [ -z "$x86_skipped" ]; then
  stage build-windows-x86 build windows-x86 9>&-
else
  # Its tests cannot run here: the programs are built for the package only.
  stage build-windows-x86 build windows-x86 --target shuoyun_opt edit 9>&-
fi
# package.sh takes the programs as built above; it builds nothing again.
stage package scripts/package.sh --built 9>&-
exec 9>&-

# Beside the Wine suites: a clone of the commit at another path must give
# the very packages just made (refused, 77, when tracked files have
# uncommitted changes: the packages then need not be the commit's).
if [ "${SY_TEST_REPRODUCIBLE:-0}" = 1 ] && [ "$(cut -d' ' -f1 "$logs/package.time")" = 0 ]; then
  stage reproducible scripts/check-reproducible.sh --against build &
  reproducible_lane=$!
fi

if [ -n "$x86_skipped" ]; then
  echo "== wine-windows-x86: SKIPPED ($x86_skipped)"
elif [ "$(cut -d' ' -f1 "$logs/build-windows-x86.time")" = 0 ] && [ "$(cut -d' ' -f1 "$logs/install-run.time")" = 0 ]; then
  # The starts and stops of the Wine setups are left out too: CTest runs
  # those that the tests left in need, and only those.
  stage wine-windows-x86 wine_suite windows-x86 -E '_cp1252$|_cp65001$|^wineprefix-.*_(start|stop)$'
fi
[ -z "$x64_lane" ] || wait "$x64_lane"
[ -z "${reproducible_lane:-}" ] || wait "$reproducible_lane"
wait "$core_lane"
x64_lane="" core_lane="" reproducible_lane=""  # ended: nothing of theirs for finish to stop
total=$(($(date +%s) - start_all))

# CTest's summaries, then the log of every stage that failed.
for name in native wine-windows wine-windows-x86; do
  [ -f "$logs/$name.log" ] || continue
  echo
  echo "== CTest summary: $name"
  sed -n '/tests passed\|tests failed/,$p' "$logs/$name.log"
done
overall=0
for time_file in "$logs"/*.time; do
  name=$(basename "$time_file" .time)
  status=$(cut -d' ' -f1 "$time_file")
  [ "$name" = reproducible ] && [ "$status" = 77 ] && continue  # not checked, and said so
  if [ "$status" != 0 ]; then
    overall=1
    echo
    echo "== $name FAILED; its log ($logs/$name.log) ends:"
    tail -n 60 "$logs/$name.log"
  fi
done
[ -f "$logs/wine-windows.time" ] || overall=1
[ -n "$x86_skipped" ] || [ -f "$logs/wine-windows-x86.time" ] || overall=1

echo
echo "== Stages (wall and CPU seconds; they overlap, so the walls add up to more than the total)"
printf '%-20s %8s %8s  %s\n' stage wall CPU result
for name in install-build native fuzz install-run wine-prefix build-windows build-windows-x86 package reproducible wine-windows wine-windows-x86; do
  if [ -f "$logs/$name.time" ]; then
    read -r status wall cpu <"$logs/$name.time"
    case "$status" in
      0) result=passed ;;
      77) result="SKIPPED: $(tail -n 1 "$logs/$name.log")" ;;
      *) result=FAILED ;;
    esac
    printf '%-20s %8s %8s  %s\n' "$name" "$wall" "$cpu" "$result"
  elif [ "$name" = wine-windows-x86 ] && [ -n "$x86_skipped" ]; then
    printf '%-20s %8s %8s  %s\n' "$name" - - "SKIPPED: $x86_skipped"
  elif [ "$name" = reproducible ] && [ "${SY_TEST_REPRODUCIBLE:-0}" != 1 ]; then
    printf '%-20s %8s %8s  %s\n' "$name" - - "not asked for (SY_TEST_REPRODUCIBLE=1)"
  else
    printf '%-20s %8s %8s  %s\n' "$name" - - "not run"
  fi
done
printf '%-20s %8s\n' total "$total"
[ -n "$cgroup_prefix" ] || echo "(CPU: the processes each stage waited for; Wine's servers are not among them)"
exit "$overall"
