"""Fixed-length clips of video files as a PyTorch dataset.

    from torch.utils.data import DataLoader
    import tarvo.torch
    clips = tarvo.torch.ClipDataset(["a.avi", "b.wmv"], clip_len=16, step=2)
    for batch in DataLoader(clips, batch_size=8, num_workers=4):
        batch.frames     # (8, 16, H, W, C) uint8, top row first
        batch.path       # the 8 files' paths
        batch.positions  # (8, 16) frame positions, batch.times (8, 16) ms

Only this part of the module needs PyTorch.
"""

import os
from typing import NamedTuple

import numpy as np
import torch
import torch.utils.data

from ._process_sources import ProcessSources
from .error import Error
from .source import Source


class Clip(NamedTuple):
    """One item of a ClipDataset; DataLoader's default collation batches
    each field."""
    frames: torch.Tensor     # (T, H, W[, C]) of the source's dtype
    path: str
    positions: torch.Tensor  # (T,) int64
    times: torch.Tensor      # (T,) int64, ms


def _open(path):
    """The source of `path`; tarvo.Error naming the path when it can't be opened."""
    try:
        return Source(path)
    except Error as e:
        raise Error(f"tarvo.torch.ClipDataset - can't open {path}: {e.report}", e.reason) from None


class ClipDataset(torch.utils.data.Dataset):
    """Clips of `clip_len` frames `step` apart, starting at every `stride`-th
    frame of each file of `paths` (in the order given), as many as fit whole.
    stride=None: clip_len * step, so that the clips of a file tile its
    frames, each frame in at most one clip.

    Each clip is read with one ascending batch, so a stretch between key
    frames is decoded once per clip. The files are opened here once to count
    their frames; each process (the main one, each DataLoader worker) then
    opens a file when it first reads from it and keeps it open. Open sources
    are never pickled: a worker started by spawning gets the paths alone.
    A file that can't be opened raises tarvo.Error naming it."""

    def __init__(self, paths, clip_len, step=1, stride=None):
        if clip_len < 1 or step < 1 or (stride is not None and stride < 1):
            raise ValueError(f"tarvo.torch.ClipDataset - clip_len {clip_len}, step {step} and stride {stride} "
                             "must be 1 or more")
        self.paths = [os.fspath(p) for p in paths]
        self.clip_len, self.step = clip_len, step
        self.stride = clip_len * step if stride is None else stride
        span = (clip_len - 1) * step + 1
        self._starts = []  # (index of the path, first frame) of each clip
        for k, path in enumerate(self.paths):
            with _open(path) as source:
                frames = len(source)
            self._starts += [(k, first) for first in range(0, frames - span + 1, self.stride)]
        self._sources = ProcessSources(_open)

    def __len__(self):
        return len(self._starts)

    def __getitem__(self, index):
        k, first = self._starts[index]
        positions = range(first, first + self.clip_len * self.step, self.step)
        frames, times = self._sources.get(self.paths[k]).read_batch(positions)
        # The frames are a view with its rows reversed; a tensor needs them in order.
        return Clip(torch.from_numpy(np.ascontiguousarray(frames)), self.paths[k],
                    torch.tensor(positions, dtype=torch.int64), torch.from_numpy(times))

    def close(self):
        """Closes the sources this process opened; later reads open them again."""
        self._sources.close()
