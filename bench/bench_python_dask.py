"""The mean picture of every 5th frame of a set of MP4 files (H.264 made by
ffmpeg with libx264's defaults: B-frames, a key frame every 250), through
tarvo.dask (read_many with step 5, a chunk per stretch between key frames)
in one process (Dask's synchronous scheduler) and on a dask.distributed
cluster of two worker processes of one thread each (each process decodes
on libavcodec's threads as well), and through OpenCV's cv2.VideoCapture in one
process (every frame grabbed, every 5th converted). Prints the median time
of 3 rounds of each and the ratios.

    TARVO_LIBRARY=build-bench/tarvo/libtarvo.so PYTHONPATH=python python3 bench/bench_python_dask.py
"""

import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path

import cv2
import dask
import numpy as np
from distributed import Client, LocalCluster

import tarvo.dask

FILES = 4
FRAMES = 250
EVERY = 5
ROUNDS = 3
SIZE = (480, 640)
# Frames a task reads: the stretch from one key frame to the next.
CHUNK_FRAMES = 250


def make_files(folder):
    """FILES files of one picture turned a quarter further each time: other frames, the same work."""
    paths = []
    for k in range(FILES):
        path = Path(folder) / f"clip{k}.mp4"
        subprocess.run(["ffmpeg", "-nostdin", "-v", "error", "-f", "lavfi",
                        "-i", f"testsrc2=size={SIZE[1]}x{SIZE[0]}:rate=25", "-frames:v", str(FRAMES),
                        "-vf", f"hue=h={k * 90}", "-c:v", "libx264", "-y", str(path)],
                       check=True)
        paths.append(path)
    return paths


def tarvo_mean(paths):
    return tarvo.dask.read_many(paths, CHUNK_FRAMES, step=EVERY).mean(axis=0).compute()


def opencv_mean(paths):
    total, count = np.zeros(SIZE + (3,)), 0
    for path in paths:
        capture = cv2.VideoCapture(str(path), cv2.CAP_FFMPEG)
        for position in range(FRAMES):
            if not capture.grab():
                sys.exit(f"OpenCV: {path} ends before frame {position}")
            if position % EVERY == 0:
                total += capture.retrieve()[1][..., ::-1]
                count += 1
        capture.release()
    return total / count


def median_seconds(work):
    times = []
    for _ in range(ROUNDS):
        start = time.perf_counter()
        result = work()
        times.append(time.perf_counter() - start)
    return statistics.median(times), result


def main():
    with tempfile.TemporaryDirectory() as folder:
        paths = make_files(folder)
        print(f"mean picture of every {EVERY}th frame of {FILES} MP4 (H.264) files of {FRAMES} frames, "
              f"{SIZE[1]} x {SIZE[0]}, median of {ROUNDS} rounds")
        with dask.config.set(scheduler="synchronous"):
            alone, alone_mean = median_seconds(lambda: tarvo_mean(paths))
        start = time.perf_counter()
        with LocalCluster(n_workers=2, threads_per_worker=1, processes=True, dashboard_address=None) as cluster:
            with Client(cluster):
                started = time.perf_counter() - start
                spread, spread_mean = median_seconds(lambda: tarvo_mean(paths))
        opencv, opencv_mean_picture = median_seconds(lambda: opencv_mean(paths))
        if not np.array_equal(alone_mean, spread_mean):
            sys.exit("the cluster's mean picture differs from one process's")
        print(f"{'tarvo.dask, one process':32} {alone * 1000:8.0f}ms")
        print(f"{'tarvo.dask, 2-worker cluster':32} {spread * 1000:8.0f}ms   (starting it: {started * 1000:.0f}ms)")
        print(f"{'OpenCV, one process':32} {opencv * 1000:8.0f}ms")
        print(f"cluster / one process: {alone / spread:.2f}x faster; OpenCV / tarvo one process: "
              f"{opencv / alone:.2f}x; OpenCV / cluster: {opencv / spread:.2f}x")
        print(f"largest difference of the mean pictures, tarvo and OpenCV: "
              f"{np.abs(alone_mean - opencv_mean_picture).max():.2f}")


if __name__ == "__main__":
    main()
