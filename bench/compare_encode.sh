#!/usr/bin/env bash
# Side-by-side animated-GIF encoding: gleamcast-cli encode against ImageMagick, ffmpeg and
# gifsicle on the same frame sets, then the SWF-to-GIF throughput of gleamcast-cli on the
# corpus movies. Prints wall time, processor time (user + system: fair on a busy machine),
# peak memory, file size and mean PSNR against the source frames as one table.
#
# Usage: bench/compare_encode.sh [BUILD_DIR]   (default build/normal; tools from
#        scripts/install-deps.sh --bench)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/normal}
cli=$build/cli/gleamcast-cli
corpus=${GLEAMCAST_CORPUS_DIR:-$root/../shared/corpus}
py=/usr/bin/python3
[[ -x $py ]] || py=$(command -v python3)
im=/usr/bin/convert
[[ -x $im ]] || im=$(command -v convert)
for tool in "$cli" "$im" ffmpeg gifsicle /usr/bin/time bc "$py"; do
  command -v "$tool" >/dev/null || { echo "missing: $tool (run scripts/install-deps.sh --bench)" >&2; exit 1; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Frame sets, as numbered 24-bit PNG files frame0000.png ...
make_synthetic() {  # smooth colour fields with moving shapes: photo-like, many colours
  "$py" - "$1" <<'PY'
import math, sys
from PIL import Image, ImageDraw
out = sys.argv[1]
w, h, n = 550, 400, 100
field = Image.new("RGB", (w + 300, h + 200))
px = field.load()
for y in range(field.height):
    for x in range(field.width):
        px[x, y] = (int(128 + 127 * math.sin(x / 40.0)), int(128 + 127 * math.sin(y / 55.0)),
                    int(128 + 127 * math.sin((x + y) / 70.0)))
for f in range(n):
    img = field.crop((3 * f, 2 * f, 3 * f + w, 2 * f + h))
    d = ImageDraw.Draw(img)
    d.ellipse((40 + 4 * f, 60, 160 + 4 * f, 180), fill=(250, 240, 30))
    d.rectangle((300, 220 - f, 420, 300 - f), fill=(20, 40, 160))
    img.save(f"{out}/frame{f:04d}.png")
PY
}

make_from_movie() {  # the frames gleamcast-cli captures from a movie, lossless
  local movie=$1 out=$2
  cp "$movie" "$out/movie.swf"
  "$cli" convert "$out/movie.swf" -f bmp --bmp-colours 24 -q --yes >/dev/null
  "$py" - "$out" <<'PY'
import glob, os, sys
from PIL import Image
out = sys.argv[1]
for i, path in enumerate(sorted(glob.glob(f"{out}/movie*.bmp"))):
    Image.open(path).convert("RGB").save(f"{out}/frame{i:04d}.png")
    os.remove(path)
PY
  rm -f "$out/movie.swf"
}

psnr() {  # mean PSNR of a GIF's frames, laid out on the time line, against the source frames
  "$py" - "$1" "$2" <<'PY'
import glob, math, sys
from PIL import Image, ImageSequence, ImageChops, ImageStat
gif, frames = sys.argv[1], sorted(glob.glob(sys.argv[2] + "/frame*.png"))
shown = []
with Image.open(gif) as im:
    for frame in ImageSequence.Iterator(im):
        copies = max(1, round(frame.info.get("duration", 100) / 100))
        shown += [frame.convert("RGB")] * copies
total, count = 0.0, 0
for source_path, picture in zip(frames, shown):
    source = Image.open(source_path).convert("RGB")
    if source.size != picture.size:
        continue
    mse = sum(v ** 2 for v in ImageStat.Stat(ImageChops.difference(source, picture)).rms) / 3
    total += 99.0 if mse == 0 else 10 * math.log10(255 ** 2 / mse)
    count += 1
print(f"{total / count:.2f}" if count else "n/a")
PY
}

measure() {  # name, output, command...: one table row
  local name=$1 output=$2
  shift 2
  rm -f "$output"
  /usr/bin/time -f "%e %U %S %M" -o "$work/time" "$@" >/dev/null 2>"$work/err" || { echo "| $name | failed: $(tail -1 "$work/err") |"; return; }
  read -r seconds user system kib <"$work/time"
  printf "| %-36s | %7.2f | %7.2f | %8.1f | %10d | %6s |\n" "$name" "$seconds" "$(echo "$user + $system" | bc -l)" \
    "$(echo "$kib / 1024" | bc -l)" "$(stat -c %s "$output")" "$(psnr "$output" "$frames")"
}

compare_set() {
  frames=$1
  local count width height
  count=$(ls "$frames"/frame*.png | wc -l)
  read -r width height < <("$py" -c "from PIL import Image; print(*Image.open('$frames/frame0000.png').size)")
  echo
  echo "### $2: $count frames of ${width}x${height} (indexed size $((count * width * height / 1048576)) MiB)"
  echo
  echo "| tool | wall s | CPU s | peak MiB | bytes | PSNR dB |"
  echo "|---|---:|---:|---:|---:|---:|"
  local out=$work/out.gif
  for quality in good general best; do
    measure "gleamcast-cli encode ($quality)" "$out" "$cli" encode "$frames"/frame*.png -o "$out" -Q "$quality" --yes -q
  done
  measure "gleamcast-cli encode (good, 1 job)" "$out" "$cli" encode "$frames"/frame*.png -o "$out" --jobs 1 --yes -q
  measure "ImageMagick convert" "$out" "$im" -delay 10 -loop 0 "$frames"/frame*.png "$out"
  measure "ImageMagick convert -layers Optimize" "$out" "$im" -delay 10 -loop 0 "$frames"/frame*.png -layers Optimize "$out"
  measure "ffmpeg (default)" "$out" ffmpeg -v error -y -framerate 10 -i "$frames/frame%04d.png" "$out"
  measure "ffmpeg palettegen/paletteuse" "$out" ffmpeg -v error -y -framerate 10 -i "$frames/frame%04d.png" \
    -filter_complex "split[a][b];[a]palettegen[p];[b][p]paletteuse" "$out"
  # gifsicle reads only GIF: its input frames are made beforehand (not timed).
  mkdir -p "$frames/gif"
  for png in "$frames"/frame*.png; do
    "$im" "$png" "$frames/gif/$(basename "$png" .png).gif" || echo "could not make a GIF of $png" >&2
  done
  measure "gifsicle -O3 (from GIF frames)" "$out" gifsicle -O3 --loopcount=forever --delay=10 "$frames"/gif/frame*.gif -o "$out"
}

mkdir -p "$work/synthetic"
make_synthetic "$work/synthetic"
compare_set "$work/synthetic" "synthetic colour fields"
movie=$corpus/fidelity/from_shumway__acid__acid-blend-2/movie.swf
if [[ -f $movie ]]; then
  mkdir -p "$work/movie"
  make_from_movie "$movie" "$work/movie"
  compare_set "$work/movie" "frames of the corpus movie acid-blend-2"
fi

if [[ -d $corpus/fidelity ]]; then
  echo
  echo "### SWF to animated GIF with gleamcast-cli convert on the corpus movies"
  echo
  total_frames=0
  start=$(date +%s.%N)
  for movie in "$corpus"/fidelity/*/movie.swf; do
    cp "$movie" "$work/m.swf"
    pictures=$("$cli" convert "$work/m.swf" --yes --progress=json 2>/dev/null | wc -l || true)
    total_frames=$((total_frames + pictures))
  done
  end=$(date +%s.%N)
  seconds=$(echo "$end - $start" | bc -l)
  printf "%d movies, %d pictures in %.2f s: %.1f pictures per second\n" \
    "$(ls "$corpus"/fidelity/*/movie.swf | wc -l)" "$total_frames" "$seconds" "$(echo "$total_frames / $seconds" | bc -l)"
fi
