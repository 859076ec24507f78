#!/usr/bin/env python3
"""Prints one table: resizing a 550x400 frame and writing it in each still format, by our
imaging library (bench/resample_bench), by Pillow and, for the B-spline filter that Pillow
lacks, by ImageMagick. All figures are CPU milliseconds per operation on one thread.

Usage: bench/imaging_compare.py [path/to/resample_bench]   (run with /usr/bin/python3)
"""
import json
import math
import os
import subprocess
import sys
import tempfile
import time

from PIL import Image

BENCH = sys.argv[1] if len(sys.argv) > 1 else "build/normal/bench/resample_bench"
SIZES = [(1100, 800), (275, 200)]
FILTERS = [(0, "B-spline"), (1, "Lanczos-3"), (2, "nearest")]


def movie_frame():
    """The frame of resample_bench.cpp: gradients, a disc, hard edges."""
    im = Image.new("RGB", (550, 400))
    px = im.load()
    for y in range(400):
        for x in range(550):
            if math.hypot(x - 275, y - 200) < 120:
                px[x, y] = (230, 40, 40)
            else:
                px[x, y] = (x * 255 // 549, y * 255 // 399, int(128 + 100 * math.sin(x * 0.05)))
    return im


def cpu_ms(action, seconds=1.0):
    action()
    runs, start = 0, time.process_time()
    while time.process_time() - start < seconds:
        action()
        runs += 1
    return (time.process_time() - start) / runs * 1000


def ours():
    out = subprocess.run([BENCH, "--benchmark_format=json", "--benchmark_min_time=1"],
                         check=True, capture_output=True, text=True).stdout
    results = {}
    for b in json.loads(out)["benchmarks"]:
        results[b["name"] + b.get("label", "")] = b["cpu_time"]
    return results


def magick_ms(frame_path, filt, size):
    """CPU time of ImageMagick's resize alone: a run with the resize minus one without."""
    def run(extra):
        env = dict(os.environ, MAGICK_THREAD_LIMIT="1")
        t = os.times()
        subprocess.run(["convert", frame_path, *extra, "-bench", "20", "null:"], env=env, check=True,
                       capture_output=True)
        u = os.times()
        return (u.children_user + u.children_system - t.children_user - t.children_system) / 20 * 1000
    return max(run(["-filter", filt, "-resize", "%dx%d!" % size]) - run([]), 0.0)


def main():
    frame = movie_frame()
    mine = ours()
    rows = []
    with tempfile.TemporaryDirectory() as folder:
        frame_path = os.path.join(folder, "frame.ppm")
        frame.save(frame_path)
        for index, name in FILTERS:
            for size in SIZES:
                key = "BM_ResampleInto/filter:%d/w:%d/h:%d" % (index, *size)
                fresh = mine["BM_Resample/filter:%d/w:%d/h:%d" % (index, *size)]
                if index == 0:
                    other, theirs = "ImageMagick Spline", magick_ms(frame_path, "Spline", size)
                else:
                    pil_filter = Image.LANCZOS if index == 1 else Image.NEAREST
                    other, theirs = "Pillow", cpu_ms(lambda: frame.resize(size, pil_filter))
                rows.append(("resize %s 550x400->%dx%d" % (name, *size), mine[key], fresh, other, theirs))
        # Pillow does the same work: the 256-colour formats are quantized with error
        # diffusion from the true-colour frame, JPEG 2000 is lossless, the icon 32x32.
        writes = [("gif", "GIF", {}, True), ("jpeg", "JPEG", {"quality": 80}, False),
                  ("bmp24", "BMP", {}, False), ("bmp8", "BMP", {}, True), ("tga24", "TGA", {}, False),
                  ("tiff24", "TIFF", {}, False), ("pcx", "PCX", {}, True), ("png8", "PNG", {}, True),
                  ("ico32", "ICO", {"sizes": [(32, 32)]}, False), ("ppm", "PPM", {}, False),
                  ("jp2", "JPEG2000", {"irreversible": False}, False)]
        for label, fmt, options, quantize in writes:
            path = os.path.join(folder, "out." + label)

            def save():
                source = frame.quantize(256, dither=Image.Dither.FLOYDSTEINBERG) if quantize else frame
                source.save(path, fmt, **options)
            theirs = cpu_ms(save, 0.5)
            ours_ms = next((v for k, v in mine.items() if k.startswith("BM_Write/") and k.endswith(label)),
                           float("nan"))
            rows.append(("write " + label, ours_ms, ours_ms, "Pillow", theirs))
    print("%-34s %12s %12s %-20s %10s %8s" % ("work", "ours (ms)", "ours fresh", "other", "other (ms)", "ratio"))
    for work, into, fresh, other, theirs in rows:
        print("%-34s %12.3f %12.3f %-20s %10.3f %7.2fx" % (work, into, fresh, other, theirs, theirs / into))


if __name__ == "__main__":
    main()
