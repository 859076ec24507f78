#!/bin/sh
# Colour reduction of one 550 x 400 frame, our ReduceToPalette beside ImageMagick on the same
# picture: web cube with Floyd-Steinberg diffusion against "-dither FloydSteinberg -remap" with
# the 216-colour web palette, and the 256-colour octree against ImageMagick's own
# "+dither -colors 256" quantizer. Prints one table of milliseconds per frame.
#
#   bench/compare_remap.sh [build-dir] [iterations]
#
# ImageMagick runs single-threaded (MAGICK_THREAD_LIMIT=1) like our code, and once more with
# its default threads. Its times come from its own -bench report; the time to read the picture
# and write nothing (same command without -remap) is subtracted.
set -eu

build_dir=${1:-build/normal}
iterations=${2:-20}
bench="$build_dir/bench/gif_reduce_bench"
convert=${CONVERT:-convert}
[ -x "$bench" ] || { echo "missing $bench (build the gif_reduce_bench target)" >&2; exit 1; }
command -v "$convert" >/dev/null || { echo "ImageMagick's convert is not installed" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$bench" --write-picture="$work/frame.ppm"
"$convert" netscape: "$work/web216.ppm"
colours=$("$convert" "$work/web216.ppm" -format %k info:)
[ "$colours" = 216 ] || { echo "web palette has $colours colours, expected 216" >&2; exit 1; }

# Prints "wall_ms cpu_ms" per iteration of an ImageMagick command, from its -bench line.
im_time() {
  "$@" 2>&1 | awk -v n="$iterations" '/Performance/ {
      split($NF, t, ":"); wall = (t[1] * 60 + t[2]) * 1000 / n;
      cpu = $(NF - 1); sub(/u$/, "", cpu); cpu = cpu * 1000 / n; }
    END { printf "%.2f %.2f\n", wall, cpu }'
}

im_run() {  # $1: thread limit ("" for the default); the rest: the operation
  limit=$1
  shift
  if [ -n "$limit" ]; then env="env MAGICK_THREAD_LIMIT=$limit"; else env=env; fi
  base=$(im_time $env "$convert" "$work/frame.ppm" -bench "$iterations" null:)
  full=$(im_time $env "$convert" "$work/frame.ppm" -bench "$iterations" "$@" null:)
  echo "$full $base" | awk '{ printf "%.2f %.2f\n", $1 - $3, $2 - $4 }'
}

ours() {  # $1: benchmark name
  "$bench" --benchmark_filter="$1\$" --benchmark_format=csv 2>/dev/null |
    awk -F, -v name="\"$1\"" '$1 == name { printf "%.2f %.2f\n", $3, $4 }'
}

remap_ours=$(ours BM_WebCubeFloydSteinberg)
remap_single=$(im_run 1 -dither FloydSteinberg -remap "$work/web216.ppm")
remap_threads=$(im_run "" -dither FloydSteinberg -remap "$work/web216.ppm")
octree_ours=$(ours BM_Octree256)
octree_single=$(im_run 1 +dither -colors 256)

row() { printf '%-52s %10s %10s\n' "$@"; }
row "550x400 frame (ImageMagick: picture read excluded)" "wall ms" "CPU ms"
row "web cube + Floyd-Steinberg: Gleamcast" $remap_ours
row "  ImageMagick -remap web216, 1 thread" $remap_single
row "  ImageMagick -remap web216, default threads" $remap_threads
row "octree 256 colours: Gleamcast" $octree_ours
row "  ImageMagick +dither -colors 256, 1 thread" $octree_single
echo "$remap_ours $remap_single" |
  awk '{ printf "web cube + FS, ours / ImageMagick (1 thread): wall %.3f, CPU %.3f (goal < 0.1)\n", $1 / $3, $2 / $4 }'
