#!/usr/bin/env bash
# Configures and builds one kind of build under build/KIND.
#   scripts/build.sh normal     everything, RelWithDebInfo
#   scripts/build.sh sanitize   the libraries without Qt Widgets and their tests, with
#                               AddressSanitizer and UndefinedBehaviorSanitizer
# Extra arguments go to `cmake --build` (for example --target gif_tests).
set -euo pipefail
cd "$(dirname "$0")/.."
kind=${1:-normal}
shift || true
case "$kind" in
  normal) flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo) ;;
  sanitize) flags=(-DCMAKE_BUILD_TYPE=Debug -DGLEAMCAST_SANITIZE=ON -DGLEAMCAST_GUI=OFF -DGLEAMCAST_BENCH=OFF) ;;
  *) echo "unknown build kind: $kind (normal or sanitize)" >&2; exit 2 ;;
esac
# ccache keeps compiles across clones and work trees of the repository: paths below the
# repository's root are hashed relative to it.
if command -v ccache >/dev/null; then
  launcher="env;CCACHE_BASEDIR=$PWD;CCACHE_NOHASHDIR=true;ccache"
  flags+=("-DCMAKE_C_COMPILER_LAUNCHER=$launcher" "-DCMAKE_CXX_COMPILER_LAUNCHER=$launcher")
  ccache --max-size=10G >/dev/null
fi
cmake -S . -B "build/$kind" -G Ninja "${flags[@]}" >/dev/null
cmake --build "build/$kind" "$@"
