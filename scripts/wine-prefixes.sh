#!/usr/bin/env bash
# Makes every Wine prefix of a configured build tree, as the start of each of
# its Wine setups would (cmake/sy_testing.cmake): CTest's list of tests names
# them, so this can run as soon as the tree is configured, while it builds.
# The tests then find their prefixes made; a test whose prefix is still being
# made waits for it under the prefix's lock. Usage: wine-prefixes.sh <build-dir>
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
build=$(cd "$1" && pwd)
ctest --test-dir "$build" --show-only=json-v1 | python3 -c '
import json, os, subprocess, sys
script, build = sys.argv[1:]
for test in json.load(sys.stdin)["tests"]:
    props = {p["name"]: p["value"] for p in test.get("properties", [])}
    if "FIXTURES_SETUP" in props and test["name"].startswith("wineprefix"):
        setup = dict(v.split("=", 1) for v in props.get("ENVIRONMENT", []))
        subprocess.run([script, "prepare", build], env={**os.environ, **setup}, check=True)
' "$here/wine-setup.sh" "$build"
