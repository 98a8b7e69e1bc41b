#!/usr/bin/env bash
# A soak of the killed-save test outside CI: saves of a table ended at random
# moments by the clock, many times, for both journal places. CI ends every
# step in turn instead (store_save_kill_tests).
# Usage: save-kill-loop.sh [kills per case, default 200] [build dir, default build/windows]
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
runs=${1:-200}
build=${2:-$here/../build/windows}
SY_KILL_RUNS=$runs "$here/wine-run.sh" "$build/bin/store_save_kill_tests.exe" --gtest_color=no --gtest_filter='*soak*'
