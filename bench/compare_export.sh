#!/usr/bin/env bash
# Export beyond GIF, side by side with the tools a user has today. A corpus-like movie made by
# the project's SWF writer (550 x 400, 24 frames per second, six moving gradient shapes and a
# looping sound) is turned into:
#   - MP4 by gleamcast-cli in one step, against the two-step pipeline: gleamcast-cli renders
#     PNG frames (its PNG writer's default: 256 colours), then the ffmpeg program encodes them
#     (the same x264 preset, tune and rate factor, no sound); end-to-end wall time, processor
#     time and peak memory, at 30 and 60 seconds of movie to show whether memory grows with
#     the length;
#   - APNG and animated WebP by gleamcast-cli (rendering included) against ffmpeg's APNG
#     muxer and img2webp on the PNG frames already rendered (encoding only): time and size.
#
# Usage: bench/compare_export.sh [BUILD_DIR]   (default build/normal; tools from
#        scripts/install-deps.sh --bench)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/normal}
cli=$build/cli/gleamcast-cli
maker=$build/bench/export_bench
for tool in "$cli" "$maker" ffmpeg img2webp /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "missing: $tool (run scripts/install-deps.sh --bench)" >&2; exit 1; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Runs a command; prints "wall user+system peak_KiB".
measure() {
  /usr/bin/time -f "%e %U %S %M" -o "$work/time" "$@" >/dev/null 2>"$work/err" || { cat "$work/err" >&2; exit 1; }
  read -r wall user sys peak <"$work/time"
  echo "$wall $(echo "$user + $sys" | bc) $peak"
}
size_of() { stat -c %s "$1"; }

printf "%-44s %9s %9s %10s %11s\n" "what" "wall s" "cpu s" "peak MiB" "size KiB"
row() { printf "%-44s %9s %9s %10s %11s\n" "$1" "$2" "$3" "$(( $4 / 1024 ))" "$5"; }

for seconds in 30 60; do
  movie=$work/movie$seconds.swf
  "$maker" --write-movie "$movie" "$seconds"
  # One step: pictures and sound straight into the video.
  read -r wall cpu peak < <(measure "$cli" convert "$movie" -f mp4 --yes -q)
  row "${seconds}s movie -> MP4, gleamcast-cli" "$wall" "$cpu" "$peak" "$(( $(size_of "$work/movie$seconds.mp4") / 1024 ))"
  # Two steps: PNG frames, then ffmpeg.
  mkdir -p "$work/frames$seconds"
  read -r wall1 cpu1 peak1 < <(measure "$cli" convert "$movie" -f png -d "$work/frames$seconds" --yes -q)
  count=$(ls "$work/frames$seconds" | wc -l)
  digits=${#count}
  read -r wall2 cpu2 peak2 < <(measure ffmpeg -v error -y -framerate 24 -i "$work/frames$seconds/movie$seconds%0${digits}d.png" \
    -c:v libx264 -preset medium -tune animation -crf 18 -pix_fmt yuv420p "$work/two-step$seconds.mp4")
  row "${seconds}s movie -> PNG frames -> ffmpeg MP4" "$(echo "$wall1 + $wall2" | bc)" "$(echo "$cpu1 + $cpu2" | bc)" \
    "$(( peak1 > peak2 ? peak1 : peak2 ))" "$(( $(size_of "$work/two-step$seconds.mp4") / 1024 ))"
  row "  of which: rendering PNG frames" "$wall1" "$cpu1" "$peak1" "-"
  row "  of which: ffmpeg encoding" "$wall2" "$cpu2" "$peak2" "-"
done

# Animated pictures from the 30-second movie's frames.
frames=$work/frames30
count=$(ls "$frames" | wc -l)
digits=${#count}
read -r wall cpu peak < <(measure "$cli" convert "$work/movie30.swf" -f apng --delay movie --yes -q)
row "APNG, gleamcast-cli (render + encode)" "$wall" "$cpu" "$peak" "$(( $(size_of "$work/movie30.png") / 1024 ))"
read -r wall cpu peak < <(measure ffmpeg -v error -y -framerate 24 -i "$frames/movie30%0${digits}d.png" -pix_fmt rgb24 -plays 0 -f apng "$work/ffmpeg.apng")
row "APNG, ffmpeg on the PNG frames" "$wall" "$cpu" "$peak" "$(( $(size_of "$work/ffmpeg.apng") / 1024 ))"
read -r wall cpu peak < <(measure "$cli" convert "$work/movie30.swf" -f webp --delay movie --yes -q)
row "WebP lossy q90, gleamcast-cli (render + encode)" "$wall" "$cpu" "$peak" "$(( $(size_of "$work/movie30.webp") / 1024 ))"
read -r wall cpu peak < <(measure img2webp -lossy -q 90 -d 42 -o "$work/img2webp.webp" "$frames"/*.png)
row "WebP lossy q90, img2webp on the PNG frames" "$wall" "$cpu" "$peak" "$(( $(size_of "$work/img2webp.webp") / 1024 ))"
read -r wall cpu peak < <(measure "$cli" convert "$work/movie30.swf" -f webp --lossless --delay movie --yes -q)
row "WebP lossless, gleamcast-cli (render + encode)" "$wall" "$cpu" "$peak" "$(( $(size_of "$work/movie30.webp") / 1024 ))"
read -r wall cpu peak < <(measure img2webp -lossless -d 42 -o "$work/img2webp-ll.webp" "$frames"/*.png)
row "WebP lossless, img2webp on the PNG frames" "$wall" "$cpu" "$peak" "$(( $(size_of "$work/img2webp-ll.webp") / 1024 ))"
