"""tarvo.torch.ClipDataset through PyTorch's own DataLoader, in the main
process and in worker processes, against ffmpeg's decode of the same files."""

import json
import pickle
import subprocess

import numpy as np
import pytest
import torch
from torch.utils.data import DataLoader

import tarvo
import tarvo.torch
from conftest import ffmpeg_rgb

# A worker that hangs fails the test after this many seconds instead of holding up the run.
WORKER_TIMEOUT = 120


def ffprobe_ms(path):
    """The presentation time of each frame, in ms, as ffprobe reads them."""
    out = subprocess.run(["ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries",
                          "frame=best_effort_timestamp_time", "-of", "json", str(path)],
                         check=True, capture_output=True, text=True).stdout
    return [round(float(f["best_effort_timestamp_time"]) * 1000) for f in json.loads(out)["frames"]]


@pytest.fixture(scope="module")
def decoded(clips):
    """ffmpeg's frames and ffprobe's times of each test file, by path."""
    return {str(path): (ffmpeg_rgb(path, 96, 64), ffprobe_ms(path)) for path in clips.values()}


def check_against_ffmpeg(batches, decoded):
    """Checks every clip of the batches; returns (path, positions) of each, in the order seen."""
    seen = []
    for batch in batches:
        assert batch.frames.dtype == torch.uint8 and batch.positions.dtype == torch.int64
        for frames, path, positions, times in zip(batch.frames, batch.path, batch.positions, batch.times):
            pictures, ms = decoded[path]
            assert np.array_equal(frames.numpy(), pictures[positions.numpy()]), (path, positions)
            assert times.tolist() == [ms[p] for p in positions.tolist()], (path, positions)
            seen.append((path, tuple(positions.tolist())))
    return seen


# (clip_len, step, stride) and the first frames of the clips of a 60-frame file.
CLIPS = {
    "tiled": ((8, 1, None), list(range(0, 53, 8))),
    "spaced": ((4, 3, None), list(range(0, 51, 12))),
    "overlapping": ((5, 2, 3), list(range(0, 52, 3))),
    "whole file": ((60, 1, None), [0]),
}


@pytest.mark.parametrize("case", CLIPS)
def test_clips_start_every_stride_and_fit_whole(clips, case):
    (clip_len, step, stride), firsts = CLIPS[case]
    dataset = tarvo.torch.ClipDataset([clips["mpeg4"]], clip_len, step, stride)
    assert len(dataset) == len(firsts)
    for clip, first in zip(dataset, firsts):
        assert clip.positions.tolist() == list(range(first, first + clip_len * step, step))
        assert clip.frames.shape == (clip_len, 64, 96, 3)
    assert tarvo.torch.ClipDataset([clips["mpeg4"]], 61).__len__() == 0


@pytest.mark.parametrize("workers,shuffle", [(0, False), (0, True), (2, False), (2, True)])
def test_a_data_loader_gives_ffmpegs_frames_and_times(clips, decoded, workers, shuffle):
    paths = [clips["mpeg4"], clips["wmv2"], clips["mjpeg"], clips["h264"], clips["vp9"]]
    dataset = tarvo.torch.ClipDataset(paths, clip_len=6, step=2, stride=5)
    # Sources the main process opened before the workers were forked stay the main process's.
    dataset[len(dataset) - 1]
    loader = DataLoader(dataset, batch_size=4, shuffle=shuffle, num_workers=workers,
                        generator=torch.Generator().manual_seed(5), timeout=WORKER_TIMEOUT if workers else 0)
    seen = check_against_ffmpeg(loader, decoded)
    in_order = [(str(path), tuple(range(first, first + 12, 2))) for path in paths for first in range(0, 50, 5)]
    assert sorted(seen) == sorted(in_order)
    assert (seen == in_order) != shuffle
    dataset.close()


def test_a_file_that_cannot_be_opened_is_named(clips, tmp_path):
    missing = tmp_path / "missing.avi"
    with pytest.raises(tarvo.Error, match=f"ClipDataset - can't open {missing}"):
        tarvo.torch.ClipDataset([clips["mpeg4"], missing], 4)
    gone = tmp_path / "gone.avi"
    gone.write_bytes(clips["mpeg4"].read_bytes())
    dataset = tarvo.torch.ClipDataset([gone], 4)
    gone.unlink()
    for workers in [0, 2]:
        with pytest.raises(tarvo.Error, match=f"ClipDataset - can't open {gone}"):
            next(iter(DataLoader(dataset, num_workers=workers, timeout=WORKER_TIMEOUT if workers else 0)))


def test_open_sources_are_never_pickled(clips, decoded):
    dataset = tarvo.torch.ClipDataset([clips["wmv2"]], 10)
    dataset[3]
    copy = pickle.loads(pickle.dumps(dataset))
    check_against_ffmpeg(DataLoader(copy, batch_size=6), decoded)
    dataset.close()
    copy.close()
