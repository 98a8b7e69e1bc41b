#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (AddressSanitizer, UBSan, the
# libraries instrumented as well) and runs each for a number of seconds.
# Installs clang and the libFuzzer runtime first when they are missing.
#   scripts/fuzz.sh [seconds per target, default 60] [target...]
#   SY_FUZZ_DIR=build/mine scripts/fuzz.sh 10 editor_codec_fuzz
# Each target starts from its seed corpus in fuzz/corpus/<target> (kept in
# the repository: inputs that found faults, and a small set that covers the
# target); what it finds grows in <build dir>/corpus/<target>. A failing
# input is written to <build dir>/crash-* and the script ends with an error.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
seconds=${1:-60}
shift || true
dir=${SY_FUZZ_DIR:-build/fuzz}

# clang with a libFuzzer runtime that links: Debian ships the runtime apart
# from the compiler (libclang-rt-dev).
fuzzer_links() {
  echo 'extern "C" int LLVMFuzzerTestOneInput(const unsigned char*, unsigned long) { return 0; }' |
    clang++ -fsanitize=fuzzer,address,undefined -x c++ - -o /dev/null >/dev/null 2>&1
}
if ! command -v clang++ >/dev/null || ! command -v cmake >/dev/null || ! fuzzer_links; then
  sudo=""
  [ "$(id -u)" = 0 ] || sudo=sudo
  packages=()
  command -v clang++ >/dev/null || packages+=(clang)
  command -v cmake >/dev/null || packages+=(cmake make)
  packages+=(libclang-rt-dev)
  echo "Reading the package lists (apt-get update)"
  $sudo apt-get update -qq
  echo "Installing ${packages[*]} and what they need"
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${packages[@]}" >/dev/null
  fuzzer_links || { echo "clang++ cannot link a libFuzzer target" >&2; exit 1; }
fi

CXX=clang++ cmake -S . -B "$dir" -DSY_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer" \
  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" >/dev/null

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for source in fuzz/*_fuzz.cpp; do targets+=("$(basename "$source" .cpp)"); done
fi
cmake --build "$dir" -j"$(nproc 2>/dev/null || echo 2)" --target "${targets[@]}"

for target in "${targets[@]}"; do
  echo "== $target for ${seconds}s"
  mkdir -p "$dir/corpus/$target"
  options=(-max_total_time="$seconds" -artifact_prefix="$dir/" -print_final_stats=1)
  [ -f "fuzz/$target.dict" ] && options+=(-dict="fuzz/$target.dict")
  seeds=()
  [ -d "fuzz/corpus/$target" ] && seeds=("fuzz/corpus/$target")
  "$dir/fuzz/$target" "${options[@]}" "$dir/corpus/$target" "${seeds[@]}"
done
