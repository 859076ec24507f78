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
# A few seconds of every fuzzing harness when clang (libFuzzer) is installed.
if command -v clang++ >/dev/null; then
  bash scripts/fuzz.sh 5
fi
