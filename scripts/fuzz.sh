#!/usr/bin/env bash
# Builds the libFuzzer harnesses with clang (build/fuzz) and runs each for SECONDS seconds
# (default 5) from its seed corpus, one at a time. A crash, hang, leak or sanitizer report
# fails the script and leaves the input in build/fuzz/findings/<time>/. media_fuzzer starts from
# its own seeds (sound and video movies, plus the corpus's VP6 movies when the corpus is there).
#   scripts/fuzz.sh [SECONDS] [HARNESS...]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-5}
shift || true
all=(movie_fuzzer media_fuzzer avm1_fuzzer abc_fuzzer png_fast_fuzzer png_fuzzer jpeg_fuzzer bmp_fuzzer gif_fuzzer
  swf_header_fuzzer ini_fuzzer key_store_fuzzer)
if [ $# -gt 0 ]; then harnesses=("$@"); else harnesses=("${all[@]}"); fi
flags=()
if command -v ccache >/dev/null; then
  launcher="env;CCACHE_BASEDIR=$PWD;CCACHE_NOHASHDIR=true;ccache"
  flags+=("-DCMAKE_C_COMPILER_LAUNCHER=$launcher" "-DCMAKE_CXX_COMPILER_LAUNCHER=$launcher")
fi
CC=clang CXX=clang++ cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DGLEAMCAST_FUZZ=ON \
  -DGLEAMCAST_SANITIZE=ON -DGLEAMCAST_GUI=OFF -DGLEAMCAST_BENCH=OFF -DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link \
  "${flags[@]}" >/dev/null
cmake --build build/fuzz --target "${harnesses[@]}" fuzz_seeds movie_fuzz_seeds avm1_fuzz_seeds media_fuzz_seeds
seeds=build/fuzz/seeds
findings=build/fuzz/findings/$(date +%Y%m%d-%H%M%S)
mkdir -p "$seeds/all" "$seeds/media_fuzzer" "$findings"
build/fuzz/tests/fuzz/fuzz_seeds "$seeds/all"
build/fuzz/player/fuzz/movie_fuzz_seeds "$seeds/all"
build/fuzz/player/fuzz/avm1_fuzz_seeds "$seeds/all"
build/fuzz/player/fuzz/media_fuzz_seeds "$seeds/media_fuzzer"
if [ -d ../shared/corpus/robustness ]; then
  find ../shared/corpus/robustness -name '*vp6*.swf' -exec cp -f -t "$seeds/media_fuzzer" {} +
fi
for harness in "${harnesses[@]}"; do
  corpus=build/fuzz/corpus/$harness
  mkdir -p "$corpus"
  seed_folder=$seeds/all
  if [ -d "$seeds/$harness" ]; then seed_folder=$seeds/$harness; fi
  binary=$(find build/fuzz -name "$harness" -type f -perm -u+x | head -n 1)
  echo "== $harness for ${seconds}s"
  ASAN_OPTIONS=detect_leaks=1 "$binary" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -artifact_prefix="$findings/$harness"- -print_final_stats=1 "$corpus" "$seed_folder" 2>&1 |
    grep -E "^(stat::number_of_executed_units|stat::peak_rss_mb|==[0-9]+==ERROR|SUMMARY|Done)|deadly signal|timeout" || true
  if ls "$findings/$harness"-* >/dev/null 2>&1; then
    echo "$harness found a fault: $(ls "$findings/$harness"-*)" >&2
    exit 1
  fi
done
