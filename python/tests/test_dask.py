"""tarvo.dask on Dask's local schedulers and on a cluster of two worker
processes started here, against ffmpeg's decode and tarvo.open(path)[i]."""

import os
import pickle
import random
import subprocess

import dask
import numpy as np
import pytest
from distributed import Client, LocalCluster

import tarvo
import tarvo.dask
from conftest import ffmpeg_rgb


@pytest.fixture(scope="module")
def cluster():
    with LocalCluster(n_workers=2, threads_per_worker=1, processes=True, dashboard_address=None) as workers:
        with Client(workers) as client:
            yield client


def frame_by_frame(path):
    with tarvo.open(path) as source:
        return np.stack([source[i] for i in range(len(source))])


# Scheduler of each run: Dask's threads, one thread, or the cluster's two processes.
SCHEDULERS = {
    "threads": lambda request: dask.config.set(scheduler="threads"),
    "synchronous": lambda request: dask.config.set(scheduler="synchronous"),
    "cluster": lambda request: request.getfixturevalue("cluster").as_current(),
}


@pytest.fixture(params=SCHEDULERS)
def scheduler(request):
    with SCHEDULERS[request.param](request):
        yield request.param


@pytest.mark.parametrize("codec", ["mpeg4", "wmv2", "h264", "vp9"])
def test_frames_are_ffmpegs_and_the_modules_in_any_order(clips, scheduler, codec):
    path = clips[codec]
    frames = tarvo.dask.read(path, chunk_frames=7)
    assert frames.chunks == ((7,) * 8 + (4,), (64,), (96,), (3,)) and frames.dtype == np.uint8
    expected = ffmpeg_rgb(path, 96, 64)
    assert np.array_equal(frames.compute(), expected)
    assert np.array_equal(frames.compute(), frame_by_frame(path))
    order = list(range(60))
    random.Random(11).shuffle(order)
    assert np.array_equal(frames[order].compute(), expected[order])
    assert np.array_equal(frames[::10].compute(), expected[::10])
    assert np.array_equal(frames[::5].mean(axis=0).compute(), expected[::5].mean(axis=0))
    sums = frames.map_blocks(lambda block: block.sum(axis=(1, 2, 3), dtype=np.int64)[:, None, None, None],
                             chunks=(frames.chunks[0], 1, 1, 1), dtype=np.int64)
    assert np.array_equal(sums.compute().ravel(), expected.sum(axis=(1, 2, 3), dtype=np.int64))


@pytest.mark.parametrize("step,chunks", [(3, (7, 7, 6)), (7, (7, 2)), (60, (1,))])
def test_every_step_th_frame(clips, scheduler, step, chunks):
    frames = tarvo.dask.read(clips["mpeg4"], chunk_frames=7, step=step)
    assert frames.chunks[0] == chunks
    assert np.array_equal(frames.compute(), ffmpeg_rgb(clips["mpeg4"], 96, 64)[::step])


def test_grey_frames_and_one_chunk_by_default(samples, scheduler):
    frames = tarvo.dask.read(samples / "sequence.txt")
    assert frames.ndim == 3 and frames.numblocks == (1, 1, 1)
    assert np.array_equal(frames.compute(), frame_by_frame(samples / "sequence.txt"))


def test_many_files_follow_one_another(clips, scheduler):
    paths = [clips["mpeg4"], clips["mjpeg"], clips["wmv2"], clips["h264"]]
    frames = tarvo.dask.read_many(paths, chunk_frames=25)
    assert frames.shape == (240, 64, 96, 3)
    assert np.array_equal(frames[::3].compute(), np.concatenate([ffmpeg_rgb(p, 96, 64) for p in paths])[::3])


def test_files_of_other_shapes_are_refused(clips, samples):
    with pytest.raises(tarvo.Error, match=f"frames of {samples / 'clip.avi'} are"):
        tarvo.dask.read_many([clips["mpeg4"], samples / "clip.avi"])


def test_tasks_carry_the_path_alone(clips):
    frames = tarvo.dask.read(clips["wmv2"], chunk_frames=20)
    tasks = dict(frames.__dask_graph__()).values()
    assert [task[1:] for task in tasks] == [(str(clips["wmv2"]), k, k + 20, 1) for k in (0, 20, 40)]
    pickle.dumps(frames)


def test_a_file_gone_before_the_work_raises_the_librarys_error(clips, tmp_path, scheduler):
    gone = tmp_path / "gone.avi"
    gone.write_bytes(clips["mpeg4"].read_bytes())
    frames = tarvo.dask.read(gone, chunk_frames=30)
    gone.unlink()
    with pytest.raises(tarvo.Error, match="can't open AVI file") as caught:
        frames.sum().compute()
    assert str(gone) in caught.value.reason


def test_a_file_written_anew_is_read_anew(clips, tmp_path, scheduler):
    path = tmp_path / "rewritten.avi"
    for source in ["mpeg4", "mjpeg", "mpeg4"]:
        path.write_bytes(clips[source].read_bytes())
        assert np.array_equal(tarvo.dask.read(path, chunk_frames=25).compute(), ffmpeg_rgb(clips[source], 96, 64))


def test_files_alike_in_size_and_time_of_change_are_arrays_of_their_own(tmp_path, scheduler):
    paths = [tmp_path / "picture.avi", tmp_path / "mirror.avi"]
    for path, mirror in zip(paths, [[], ["-vf", "hflip"]]):
        subprocess.run(["ffmpeg", "-nostdin", "-v", "error", "-f", "lavfi", "-i", "testsrc2=size=32x24:rate=25",
                        "-frames:v", "5", *mirror, "-c:v", "rawvideo", "-pix_fmt", "bgr24", "-y", str(path)], check=True)
        os.utime(path, ns=(10**18, 10**18))
    assert paths[0].stat().st_size == paths[1].stat().st_size
    frames = tarvo.dask.read_many(paths)
    assert np.array_equal(frames.compute(), np.concatenate([ffmpeg_rgb(p, 32, 24) for p in paths]))
