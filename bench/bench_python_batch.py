"""Batches through the Python module against reading the same positions one
by one in the order asked and stacking them, on the MPEG-4 (key frame every 12) and MJPEG files
of bench_avi. Prints the median time of 5 rounds and the ratio.

    TARVO_LIBRARY=build-bench/tarvo/libtarvo.so PYTHONPATH=python python3 bench/bench_python_batch.py
"""

import random
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path

import numpy as np

import tarvo

CLIPS = {
    "mpeg4_640x480_gop12": ["-c:v", "mpeg4", "-g", "12", "-q:v", "4"],
    "mjpeg_640x480": ["-c:v", "mjpeg", "-q:v", "3"],
}
FRAMES = 300
BATCH = 64
ROUNDS = 5


def median_seconds(work):
    times = []
    for _ in range(ROUNDS):
        start = time.perf_counter()
        work()
        times.append(time.perf_counter() - start)
    return statistics.median(times)


def main():
    with tempfile.TemporaryDirectory() as folder:
        print(f"{BATCH} random positions of {FRAMES} frames, 640 x 480, median of {ROUNDS} rounds")
        print(f"{'file':22} {'one by one':>12} {'get_batch':>12} {'ratio':>7}")
        for label, coding in CLIPS.items():
            path = Path(folder) / f"{label}.avi"
            subprocess.run(["ffmpeg", "-nostdin", "-v", "error", "-f", "lavfi", "-i", "testsrc2=size=640x480:rate=25",
                            "-frames:v", str(FRAMES), *coding, "-y", str(path)], check=True)
            positions = [random.Random(20050605 + k).randrange(FRAMES) for k in range(BATCH)]
            with tarvo.open(path) as src:
                batch = src.get_batch(positions)
                single = np.stack([src.read(p)[0] for p in positions])
                if not np.array_equal(batch, single):
                    sys.exit(f"{label}: the batch differs from the frames read one by one")
                one_by_one = median_seconds(lambda: np.stack([src.read(p)[0] for p in positions]))
                batched = median_seconds(lambda: src.get_batch(positions))
            print(f"{label:22} {one_by_one * 1000:10.1f}ms {batched * 1000:10.1f}ms {one_by_one / batched:6.2f}x")


if __name__ == "__main__":
    main()
