#!/usr/bin/env bash
# Builds everything and runs every test: the portable core natively (with
# AddressSanitizer and UBSan), then the Windows builds of both architectures
# (x86_64 and i686) under Wine and Xvfb, each with the release package made
# from it unpacked and run. Installs whatever is missing first. Ends with
# CTest's summary.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
source scripts/wine-env.sh

SY_WITH_PACKAGING=1 scripts/install-deps.sh

jobs=$(nproc 2>/dev/null || echo 2)

echo "== Native core (AddressSanitizer, UBSan)"
cmake --preset native-asan >/dev/null
cmake --build --preset native-asan -j"$jobs"
native_status=0
ctest --preset native-asan -j"$jobs" || native_status=$?

# Fuzz smoke test: every fuzz target over its seed corpus, then a few
# seconds of fuzzing.
echo "== Fuzz targets, a few seconds each"
fuzz_status=0
scripts/fuzz.sh 5 || fuzz_status=$?

echo "== Windows builds (x86_64, i686) and the release packages"
for preset in windows windows-x86; do
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j"$jobs"
done
scripts/package.sh

# Whatever happens, the prefixes' wineservers (and with them every Wine
# process the tests started in them) end with this script: each build tree
# has one prefix per system code page it is tested under, and one for the
# display at 150 %.
stop_wine() {
  for tree in build/windows build/windows-x86; do
    (sy_wine_env "$tree" && "$SY_WINESERVER" -k) >/dev/null 2>&1 || true
    for prefix in wineprefix-en wineprefix-144dpi; do
      (SY_WINEPREFIX="$root/$tree/$prefix" && sy_wine_env "$tree" && "$SY_WINESERVER" -k) >/dev/null 2>&1 || true
    done
  done
}
trap stop_wine EXIT

# The 32-bit run leaves out what does not depend on the architecture and
# costs the most time: the runs under other code pages.
windows_status=0
echo "== Tests under Wine: windows"
xvfb-run -a -s "-screen 0 1024x768x24" ctest --preset windows || windows_status=$?
echo "== Tests under Wine: windows-x86"
xvfb-run -a -s "-screen 0 1024x768x24" ctest --preset windows-x86 -E '_cp1252$|_cp65001$' ||
  windows_status=$?

if [ "$fuzz_status" != 0 ]; then
  echo "A fuzz target failed (see above)."
fi
if [ "$native_status" != 0 ]; then
  echo "Native tests failed (see above)."
fi
exit $(( native_status || windows_status || fuzz_status ))
