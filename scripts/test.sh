#!/usr/bin/env bash
# Installs what is missing, builds, and runs the whole test suite: the normal build, then
# the sanitizer build of the libraries without Qt Widgets.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh normal
(cd build/normal && ctest --output-on-failure --timeout 900)
bash scripts/build.sh sanitize
(cd build/sanitize && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --output-on-failure --timeout 900)
# A few seconds of every fuzzing harness when clang can build with libFuzzer; without it
# the harnesses are left out and the run goes on.
probe=$(mktemp -d)
if command -v clang++ >/dev/null &&
  echo 'extern "C" int LLVMFuzzerTestOneInput(const char*, unsigned long) { return 0; }' |
  clang++ -x c++ -fsanitize=fuzzer,address - -o "$probe/probe" 2>/dev/null; then
  bash scripts/fuzz.sh 5
else
  echo "fuzzing harnesses skipped: clang with libFuzzer is not installed"
fi
rm -rf "$probe"
