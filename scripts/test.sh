#!/usr/bin/env bash
# Installs what is missing, builds, and runs the whole test suite: the normal build, then
# the sanitizer build of the libraries without Qt Widgets. Tests run side by side, one per
# core; the few that start daemons or a window manager run alone.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh normal
(cd build/normal && ctest --output-on-failure --timeout 900 -j "$(nproc)")
bash scripts/build.sh sanitize
(cd build/sanitize && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --output-on-failure --timeout 900 -j "$(nproc)")
# A few seconds of each fuzzing harness of the file readers when clang can build with
# libFuzzer; without it the harnesses are left out and the run goes on. (The movie and
# ActionScript harnesses run through scripts/fuzz.sh by hand.)
probe=$(mktemp -d)
if command -v clang++ >/dev/null &&
  echo 'extern "C" int LLVMFuzzerTestOneInput(const char*, unsigned long) { return 0; }' |
  clang++ -x c++ -fsanitize=fuzzer,address - -o "$probe/probe" 2>/dev/null; then
  bash scripts/fuzz.sh 5 png_fast_fuzzer png_fuzzer jpeg_fuzzer bmp_fuzzer gif_fuzzer swf_header_fuzzer \
    ini_fuzzer key_store_fuzzer
else
  echo "fuzzing harnesses skipped: clang with libFuzzer is not installed"
fi
rm -rf "$probe"
