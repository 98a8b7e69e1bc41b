#!/usr/bin/env bash
# The killed-save test with many more kills than CI runs: each kill stops a
# save of a 24 MB table at a moment chosen by watching the files (the
# temporary file or the copy complete, the file half rewritten), for both
# ways of saving. SY_KILL_SEED repeats the random delays of a failed run.
# Usage: save-kill-loop.sh [kills per way, default 200] [build dir, default build/windows]
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
runs=${1:-200}
build=${2:-$here/../build/windows}
SY_KILL_RUNS=$runs "$here/wine-run.sh" "$build/bin/store_save_kill_tests.exe" --gtest_color=no
