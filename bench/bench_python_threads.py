"""Two threads reading two MPEG-4 files (640 x 480, 300 frames each, made by
ffmpeg with its defaults for the codec) against one thread reading them one
after the other, through the Python module and through OpenCV's
cv2.VideoCapture. Prints the median time of 7 rounds (each round runs
both ways) and the speed-up the second thread gives each reader.

    TARVO_LIBRARY=build-bench/tarvo/libtarvo.so PYTHONPATH=python python3 bench/bench_python_threads.py
"""

import statistics
import subprocess
import sys
import tempfile
import threading
import time
from pathlib import Path

import cv2

import tarvo

FRAMES = 300
ROUNDS = 7


def tarvo_frames(path):
    """Every frame of `path` in order; a checksum of them."""
    total = 0
    with tarvo.open(path) as src:
        for frame in src:
            total += int(frame[240, 320, 0])
    return total


def opencv_frames(path):
    total = 0
    capture = cv2.VideoCapture(str(path), cv2.CAP_FFMPEG)
    while True:
        ok, frame = capture.read()
        if not ok:
            break
        total += int(frame[240, 320, 2])
    capture.release()
    return total


def one_after_the_other(read, paths):
    return [read(p) for p in paths]


def a_thread_each(read, paths):
    results = [None] * len(paths)

    def run(k):
        results[k] = read(paths[k])

    threads = [threading.Thread(target=run, args=(k,)) for k in range(len(paths))]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    return results


def seconds(work):
    start = time.perf_counter()
    work()
    return time.perf_counter() - start


def median_seconds(works):
    """The median time of each of `works`, run in turn in every round, so
    that what else the machine does weighs on each alike."""
    times = [[] for _ in works]
    for _ in range(ROUNDS):
        for k, work in enumerate(works):
            times[k].append(seconds(work))
    return [statistics.median(t) for t in times]


def main():
    with tempfile.TemporaryDirectory() as folder:
        paths = []
        # One picture, and its mirror image: other frames, the same work to decode.
        for label, mirror in [("testsrc2", []), ("testsrc2_mirrored", ["-vf", "hflip"])]:
            path = Path(folder) / f"{label}.avi"
            subprocess.run(["ffmpeg", "-nostdin", "-v", "error", "-f", "lavfi", "-i", "testsrc2=size=640x480:rate=25",
                            "-frames:v", str(FRAMES), *mirror, "-c:v", "mpeg4", "-y", str(path)], check=True)
            paths.append(path)
        print(f"every frame of two MPEG-4 files of {FRAMES} frames, 640 x 480, median of {ROUNDS} rounds")
        print(f"{'reader':10} {'one thread':>12} {'two threads':>12} {'speed-up':>9}")
        for label, read in [("tarvo", tarvo_frames), ("OpenCV", opencv_frames)]:
            if a_thread_each(read, paths) != one_after_the_other(read, paths):
                sys.exit(f"{label}: two threads read other frames than one thread")
            alone, threaded = median_seconds([lambda: one_after_the_other(read, paths),
                                              lambda: a_thread_each(read, paths)])
            print(f"{label:10} {alone * 1000:10.0f}ms {threaded * 1000:10.0f}ms {alone / threaded:8.2f}x")


if __name__ == "__main__":
    main()
