#!/usr/bin/env bash
# Batch throughput: the corpus' 57 fidelity movies and 500 robustness movies (the first 500 by
# name) converted as one `gleamcast-cli batch` with -j 2, against the same movies converted one
# after another by `gleamcast-cli convert`. Prints movies per minute, wall time, processor
# time (user + system of every process) and the share of the cores used, with the results by
# status. Every movie has the same time limit both ways.
#
# Usage: bench/compare_batch.sh [BUILD_DIR]   (default build/normal)
#        GLEAMCAST_CORPUS_DIR, BATCH_TIMEOUT (seconds a movie, default 60) and BATCH_ROBUSTNESS
#        (how many robustness movies, default 500) change what is run.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/normal}
cli=$build/cli/gleamcast-cli
corpus=${GLEAMCAST_CORPUS_DIR:-$root/../shared/corpus}
limit=${BATCH_TIMEOUT:-60}
robustness=${BATCH_ROBUSTNESS:-500}
[[ -x $cli ]] || { echo "missing: $cli (build it first)" >&2; exit 1; }
[[ -d $corpus/fidelity && -d $corpus/robustness ]] || { echo "missing: the corpus at $corpus" >&2; exit 1; }
cores=$(nproc)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
list=$work/list.txt
find "$corpus/fidelity" -name movie.swf -print0 | sort -z >"$work/fidelity"
find "$corpus/robustness" -maxdepth 1 -iname '*.swf' -print0 | sort -z >"$work/all-robustness"
head -z -n "$robustness" "$work/all-robustness" >"$work/robustness"
cat "$work/fidelity" "$work/robustness" >"$list"
movies=$(tr -cd '\0' <"$list" | wc -c)

# Runs "$@" and prints "wall user system" in seconds, children included.
measure() {
  local TIMEFORMAT='%R %U %S'
  { time "$@" >/dev/null 2>&1; } 2>&1 | tail -n 1
}

one_after_another() {
  local i=0
  while IFS= read -r -d '' movie; do
    i=$((i + 1))
    mkdir -p "$work/sequential/$i"
    timeout -s KILL "$limit" "$cli" convert "$movie" -d "$work/sequential/$i" --yes -q || true
  done <"$list"
}

row() {  # name wall user system ok
  awk -v name="$1" -v wall="$2" -v user="$3" -v sys="$4" -v ok="$5" -v n="$movies" -v cores="$cores" 'BEGIN {
    printf "%-34s %8d %8.1f %9.1f %10.1f %10.0f%% %6d\n", name, n, n / wall * 60, wall, user + sys,
           100 * (user + sys) / (wall * cores), ok }'
}

echo "Batch throughput: $movies movies ($(tr -cd '\0' <"$work/fidelity" | wc -c) fidelity, $(tr -cd '\0' <"$work/robustness" | wc -c) robustness), $limit s limit a movie, $cores cores"
printf "%-34s %8s %8s %9s %10s %11s %6s\n" "run" "movies" "per min" "wall s" "cpu s" "cores used" "ok"

read -r wall user sys < <(measure "$cli" batch "$list" -d "$work/batch" -j 2 --timeout "$limit" -q)
ok=$(grep -c '"status":"ok"' "$work/batch/batch-results.jsonl" || true)
row "batch -j 2" "$wall" "$user" "$sys" "$ok"

read -r wall user sys < <(measure one_after_another)
ok=$(find "$work/sequential" -mindepth 1 -maxdepth 1 -type d -exec sh -c 'ls "$1" | grep -q .' _ {} \; -print | wc -l)
row "convert, one after another" "$wall" "$user" "$sys" "$ok"

echo
"$cli" batch-report "$work/batch" | sed -n '/^Movies/,/^Time/p;/^Failures by cause/,/^Failed movies/p' | grep -v '^Failed movies'
