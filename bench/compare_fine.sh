#!/usr/bin/env bash
# The "Fine" GIF quality side by side with gifski, ffmpeg's palettegen/paletteuse and
# gifsicle on four frame sets: vector-like shapes, noise, the frames of the corpus movie
# acid-blend-2 (when ../shared/corpus is there) and a still radial grey gradient. Prints
# wall time, processor time (user + system), peak memory, bytes and mean PSNR against the
# source frames per set, then Fine's peak memory at 25, 100 and 400 frames.
#
# Usage: bench/compare_fine.sh [BUILD_DIR]   (default build/normal)
# The peers are only for this comparison: ffmpeg and gifsicle come from apt, gifski from
# npm (into a cache folder beside the build), installed here when missing.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/normal}
cli=$build/cli/gleamcast-cli
corpus=${GLEAMCAST_CORPUS_DIR:-$root/../shared/corpus}
py=/usr/bin/python3

install_peers() {
  if ! command -v ffmpeg >/dev/null || ! command -v gifsicle >/dev/null; then
    apt-get install -y -q ffmpeg gifsicle >/dev/null
  fi
  local npm_dir=$build/bench-peers
  gifski=$npm_dir/node_modules/gifski/bin/debian/gifski  # the package's Linux binary
  if [[ ! -x $gifski ]]; then
    mkdir -p "$npm_dir"
    npm install --prefix "$npm_dir" --no-audit --no-fund gifski >/dev/null
  fi
}
install_peers
for tool in "$cli" ffmpeg gifsicle "$gifski" /usr/bin/time bc "$py"; do
  command -v "$tool" >/dev/null || { echo "missing: $tool" >&2; exit 1; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Frame sets, as numbered 24-bit PNG files frame0000.png ...
make_set() {  # kind, folder, frame count
  "$py" - "$@" <<'PY'
import math, random, sys
from PIL import Image, ImageDraw
kind, out, n = sys.argv[1], sys.argv[2], int(sys.argv[3])
if kind == "vector":  # flat fills and anti-aliased shapes moving over a still backdrop
    w, h, s = 550, 400, 4
    for f in range(n):
        big = Image.new("RGB", (w * s, h * s), (235, 240, 250))
        d = ImageDraw.Draw(big)
        d.rectangle((0, 300 * s, w * s, h * s), fill=(90, 160, 70))
        d.polygon([(60 * s, 300 * s), (160 * s, 120 * s), (260 * s, 300 * s)], fill=(150, 110, 80))
        x = 20 + (f * 5) % 480
        d.ellipse(((x) * s, (200 + 40 * math.sin(f / 8)) * s, (x + 60) * s, (260 + 40 * math.sin(f / 8)) * s),
                  fill=(230, 60, 40), outline=(40, 20, 20), width=3 * s)
        a = f / 10
        pts = [((420 + 50 * math.cos(a + k * math.pi / 2.5)) * s, (150 + 50 * math.sin(a + k * math.pi / 2.5)) * s)
               for k in range(5)]
        d.polygon(pts, fill=(250, 210, 40))
        big.resize((w, h), Image.LANCZOS).save(f"{out}/frame{f:04d}.png")
elif kind == "noise":  # a soft colour field under fresh noise in every frame
    w, h = 320, 240
    rng = random.Random(7)
    for f in range(n):
        img = Image.new("RGB", (w, h))
        px = img.load()
        for y in range(h):
            for x in range(w):
                base = (x * 255 // w, y * 255 // h, (x + y + 4 * f) % 256)
                px[x, y] = tuple(max(0, min(255, c + rng.randint(-24, 24))) for c in base)
        img.save(f"{out}/frame{f:04d}.png")
elif kind == "gradient":  # a still radial grey gradient
    w, h = 400, 400
    img = Image.new("RGB", (w, h))
    px = img.load()
    for y in range(h):
        for x in range(w):
            v = min(255, int(math.hypot(x - w / 2, y - h / 2) * 255 / 283))
            px[x, y] = (v, v, v)
    for f in range(n):
        img.save(f"{out}/frame{f:04d}.png")
PY
}

make_from_movie() {  # the first frames of a movie as gleamcast-cli render draws them
  local movie=$1 out=$2 count=$3
  for ((i = 0; i < count; i++)); do
    "$cli" render "$movie" --frames $((i + 1)) -o "$out/frame$(printf %04d "$i").png" --yes >/dev/null
  done
}

psnr() {  # mean PSNR of what a GIF shows for each source frame, against the source frames
  "$py" - "$1" "$2" <<'PY'
import glob, math, sys
from PIL import Image, ImageSequence, ImageChops, ImageStat
gif, frames = sys.argv[1], sorted(glob.glob(sys.argv[2] + "/frame*.png"))
total, count = 0.0, 0
def shown():  # each frame once per 100 ms it stays (every source picture lasts 100 ms)
    with Image.open(gif) as im:
        for frame in ImageSequence.Iterator(im):
            picture = frame.convert("RGB")
            for _ in range(max(1, round(frame.info.get("duration", 100) / 100))):
                yield picture
for source_path, picture in zip(frames, shown()):
    source = Image.open(source_path).convert("RGB")
    if source.size != picture.size:
        continue
    mse = sum(v ** 2 for v in ImageStat.Stat(ImageChops.difference(source, picture)).rms) / 3
    total += 99.0 if mse == 0 else 10 * math.log10(255 ** 2 / mse)
    count += 1
print(f"{total / count:.2f}" if count else "n/a")
PY
}

run_timed() {  # output, command...: "wall cpu peak_mib bytes" of one run
  local output=$1
  shift
  rm -f "$output"
  /usr/bin/time -f "%e %U %S %M" -o "$work/time" "$@" >/dev/null 2>"$work/err" || return 1
  read -r seconds user system kib <"$work/time"
  echo "$seconds $(echo "$user + $system" | bc -l) $(echo "$kib / 1024" | bc -l) $(stat -c %s "$output")"
}

measure() {  # name, output, command...: one table row
  local name=$1 output=$2
  shift 2
  local figures
  figures=$(run_timed "$output" "$@") || { echo "| $name | failed: $(tail -1 "$work/err") |"; return; }
  read -r seconds cpu mib bytes <<<"$figures"
  printf "| %-40s | %7.2f | %7.2f | %8.1f | %10d | %6s |\n" "$name" "$seconds" "$cpu" "$mib" "$bytes" \
    "$(psnr "$output" "$frames")"
}

compare_set() {
  frames=$1
  local count width height
  count=$(ls "$frames"/frame*.png | wc -l)
  read -r width height < <("$py" -c "from PIL import Image; print(*Image.open('$frames/frame0000.png').size)")
  echo
  echo "### $2: $count frames of ${width}x${height}"
  echo
  echo "| tool | wall s | CPU s | peak MiB | bytes | PSNR dB |"
  echo "|---|---:|---:|---:|---:|---:|"
  local out=$work/out.gif ff=$work/ffmpeg.gif
  for quality in fine best good; do
    measure "gleamcast-cli encode -Q $quality" "$out" "$cli" encode "$frames"/frame*.png -o "$out" -Q "$quality" --yes -q
  done
  measure "gleamcast-cli encode -Q fine --jobs 1" "$out" "$cli" encode "$frames"/frame*.png -o "$out" -Q fine --jobs 1 --yes -q
  measure "gifski (default quality)" "$out" "$gifski" -q --fps 10 -o "$out" "$frames"/frame*.png
  measure "gifski --quality 50" "$out" "$gifski" -q --fps 10 --quality 50 -o "$out" "$frames"/frame*.png
  measure "ffmpeg palettegen/paletteuse" "$ff" ffmpeg -v error -y -framerate 10 -i "$frames/frame%04d.png" \
    -filter_complex "split[a][b];[a]palettegen[p];[b][p]paletteuse" "$ff"
  measure "gifsicle -O3 over ffmpeg's file" "$out" gifsicle -O3 "$ff" -o "$out"
  measure "gifsicle -O3 --lossy=30 over ffmpeg's file" "$out" gifsicle -O3 --lossy=30 "$ff" -o "$out"
  measure "gifsicle -O3 over Fine's file" "$out" bash -c \
    "'$cli' encode '$frames'/frame*.png -o '$work/fine.gif' -Q fine --yes -q && gifsicle -O3 '$work/fine.gif' -o '$out'"
}

for set in "vector 100 vector-like shapes" "noise 60 noisy frames" "gradient 30 still radial grey gradient"; do
  read -r kind count title <<<"$set"
  mkdir -p "$work/$kind"
  make_set "$kind" "$work/$kind" "$count"
  compare_set "$work/$kind" "$title"
  [[ $kind == vector ]] || rm -rf "${work:?}/$kind"
done
movie=$corpus/fidelity/from_shumway__acid__acid-blend-2/movie.swf
if [[ -f $movie ]]; then
  mkdir -p "$work/movie"
  make_from_movie "$movie" "$work/movie" 59
  compare_set "$work/movie" "frames of the corpus movie acid-blend-2"
fi

echo
echo "### Fine's peak memory by frame count (vector-like 550x400 frames; four frames are 2.5 MiB)"
echo
echo "| frames | wall s | CPU s | peak MiB | bytes |"
echo "|---:|---:|---:|---:|---:|"
for count in 25 100 400; do
  rm -rf "$work/vector"
  mkdir -p "$work/vector"
  make_set vector "$work/vector" "$count"
  read -r seconds cpu mib bytes < <(run_timed "$work/out.gif" "$cli" encode "$work/vector"/frame*.png \
    -o "$work/out.gif" -Q fine --yes -q)
  printf "| %d | %.2f | %.2f | %.1f | %d |\n" "$count" "$seconds" "$cpu" "$mib" "$bytes"
done
