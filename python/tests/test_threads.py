"""Threads on sources: shared sources read whole frames, separate sources
read the same frames as one thread, and the standard error stream of the
process and of its children is left alone."""

import random
import re
import subprocess
import sys
import textwrap
import threading

import pytest

import tarvo

THREADS = 4


def run_threads(work, count):
    """Runs work(k) on `count` threads at once; their results in the order
    of k. Raises the first exception any of them raised."""
    results = [None] * count
    failures = []

    def run(k):
        try:
            results[k] = work(k)
        except BaseException as e:  # raised again in the test's own thread
            failures.append(e)

    threads = [threading.Thread(target=run, args=(k,)) for k in range(count)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    if failures:
        raise failures[0]
    return results


def shuffled(positions, seed):
    order = list(positions)
    random.Random(seed).shuffle(order)
    return order


# Ways a thread reads a shared source, given the positions to read: each
# returns (position, frame bytes) pairs.
def by_read(src, order):
    return [(p, src.read(p)[0].tobytes()) for p in order]


def by_batch(src, order):
    got = []
    for k in range(0, len(order), 7):
        chunk = order[k:k + 7]
        got += zip(chunk, (f.tobytes() for f in src.get_batch(chunk)))
    return got


def by_iteration(src, order):
    return [(p, f.tobytes()) for _ in range(len(order) // len(src)) for p, f in enumerate(src)]


@pytest.fixture(params=["wmv", "mpeg4"])
def video(request, samples, clips):
    return samples / "clip.wmv" if request.param == "wmv" else clips["mpeg4"]


@pytest.mark.parametrize("way", [by_read, by_batch, by_iteration], ids=lambda w: w.__name__)
def test_threads_sharing_a_source_read_the_frames_of_one_thread(video, way):
    with tarvo.open(video) as src:
        single = [f.tobytes() for f in src]
        passes = max(1, 300 // len(src))

        def work(k):
            return way(src, [p for n in range(passes) for p in shuffled(range(len(src)), 100 * k + n)])

        for got in run_threads(work, THREADS):
            wrong = [p for p, frame in got if frame != single[p]]
            assert not wrong, f"{len(wrong)} of {len(got)} frames differ"


def test_threads_on_their_own_sources_read_the_frames_of_one_thread(samples, clips):
    paths = [samples / "clip.wmv", clips["mpeg4"], samples / "clip.avi", clips["mjpeg"]]

    def frames(path, seed):
        with tarvo.open(path) as src:
            return [src.read(p)[0].tobytes() for p in shuffled(range(len(src)), seed) for _ in range(2)]

    alone = [frames(path, k) for k, path in enumerate(paths)]
    assert run_threads(lambda k: frames(paths[k], k), len(paths)) == alone


def child_stderr(code, **names):
    """The standard error of a Python process running `code`, with `names`
    as its globals."""
    preamble = "".join(f"{name} = {value!r}\n" for name, value in names.items())
    done = subprocess.run([sys.executable, "-c", preamble + textwrap.dedent(code)],
                          capture_output=True, text=True, timeout=300)
    assert done.returncode == 0, done.stderr[-2000:]
    return done.stderr


# Reader threads in the child: open, read and close a file, and fail to open
# another, until told to stop. Each failure writes a report on standard error.
READERS = """
import os, subprocess, threading, time, tarvo
stop = threading.Event()
def reader():
    while not stop.is_set():
        with tarvo.open(CLIP) as src:
            for p in range(len(src)):
                src.read(p)
        try:
            tarvo.open(MISSING)
        except tarvo.Error:
            pass
readers = [threading.Thread(target=reader) for _ in range(3)]
for r in readers:
    r.start()
"""
STOP_READERS = """
stop.set()
for r in readers:
    r.join()
"""


def test_lines_written_by_the_host_during_calls_arrive_whole_and_in_order(samples, tmp_path):
    clip, missing = str(samples / "clip.avi"), str(tmp_path / "none.ppm")
    err = child_stderr(READERS + """
for k in range(LINES):
    os.write(2, f"host line {k}\\n".encode())
    if k % 10 == 0:
        time.sleep(0.001)  # lines spread over many of the readers' calls
""" + STOP_READERS, CLIP=clip, MISSING=missing, LINES=3000)
    lines = err.split("\n")
    assert [line for line in lines if line.startswith("host")] == [f"host line {k}" for k in range(3000)]
    # Every other line is one the library writes whole: nothing glued or torn.
    whole = re.compile("|".join([
        r"host line \d+",
        "ext_tarvo_createVSFile: " + re.escape(clip),
        r"-?\d+:-?\d+,-?\d+",  # the AVI layer's result line
        "ext_tarvo_createVSFile: " + re.escape(missing),
        "ext_tarvo_interface: caught exception in library object:",
        "img_io_load_pxm - can't open " + re.escape(missing),
        "",  # a report's closing blank line
    ]))
    torn = [line for line in lines if not whole.fullmatch(line)]
    assert not torn, torn[:5]
    assert err.count(f"ext_tarvo_createVSFile: {missing}") == err.count(f"can't open {missing}") > 0


def test_children_started_during_calls_keep_their_standard_error(samples, tmp_path):
    err = child_stderr(READERS + """
for k in range(CHILDREN):
    subprocess.run(["/bin/sh", "-c", f"echo child {k} >&2"], check=True)
""" + STOP_READERS, CLIP=str(samples / "clip.avi"), MISSING=str(tmp_path / "none.ppm"), CHILDREN=200)
    said = [line for line in err.split("\n") if line.startswith("child")]
    assert said == [f"child {k}" for k in range(200)]
