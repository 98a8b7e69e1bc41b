#!/usr/bin/env bash
# The killed-save test with many more kills than CI runs: each kill stops a
# save of a 50 MB table at a random moment, for both ways of saving.
# Usage: save-kill-loop.sh [kills per way, default 200] [build dir, default build/windows]
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
runs=${1:-200}
build=${2:-$here/../build/windows}
SY_KILL_RUNS=$runs "$here/wine-run.sh" "$build/bin/store_save_kill_tests.exe" --gtest_color=no
