"""Video files as lazy Dask arrays, for reading on a cluster.

    import tarvo.dask
    frames = tarvo.dask.read("clip.avi")           # (N, H, W[, C]), nothing read yet
    mean = frames[::5].mean(axis=0).compute()       # on any scheduler, e.g. dask.distributed

Each chunk is a run of consecutive frames that one task reads with one
ascending batch: a task carries the path and the positions, never an open
source. Each process (a worker's, or the caller's with Dask's local
schedulers) opens a file when a task first reads it and keeps it open for
the next tasks, so a run that starts where the process's last run of the
file ended continues its decoding. The library does not tell where a
file's key frames are, so the runs have a fixed length (`chunk_frames`); a
run that starts elsewhere decodes from the key frame at or before its first
frame.
Only this part of the module needs Dask.
"""

import os

import dask.array as da
import numpy as np
from dask.base import tokenize

from ._process_sources import ProcessSources
from .error import Error
from .source import Source

# Chunks of about this many bytes when chunk_frames is not given.
CHUNK_BYTES = 64 << 20

# The files this process's tasks read, kept open between tasks.
_sources = ProcessSources(Source, most=16)


def _frames(path, start, stop, step):
    """Frames range(start, stop, step) of `path`, read by a task wherever it runs."""
    return np.ascontiguousarray(_sources.get(path).get_batch(range(start, stop, step)))


def read(path, chunk_frames=None, step=1):
    """A lazy (N, H, W[, C]) array of every `step`-th frame of `path`, frame
    i equal to tarvo.open(path)[i * step], in chunks of `chunk_frames`
    frames (None: about CHUNK_BYTES). Where only every step-th frame is
    wanted, step does what slicing the array would, converting only those
    frames. The file is opened here once for its count and frame shape; its
    frames must all have that shape."""
    path = os.fspath(path)
    with Source(path) as source:
        count, shape, dtype = len(source), source.shape, source.dtype
    if chunk_frames is None:
        chunk_frames = max(1, CHUNK_BYTES // (int(np.prod(shape)) * dtype.itemsize))
    count = len(range(0, count, step))
    chunk_frames = min(chunk_frames, count)
    starts = range(0, count, chunk_frames)
    # The file's size and time of change in the name: a file written anew is another array.
    status = os.stat(path)
    name = "tarvo-read-" + tokenize(path, status.st_size, status.st_mtime_ns, chunk_frames, step)
    zeros = (0,) * len(shape)
    graph = {(name, k) + zeros: (_frames, path, start * step, min(start + chunk_frames, count) * step, step)
             for k, start in enumerate(starts)}
    chunks = (tuple(min(chunk_frames, count - start) for start in starts),) + tuple((n,) for n in shape)
    return da.Array(graph, name, chunks, dtype=dtype)


def read_many(paths, chunk_frames=None, step=1):
    """The frames of all `paths` (every `step`-th of each) one after the
    other along the first axis, lazily: an (N1 + N2 + ..., H, W[, C]) array. The files' frames must be of
    one shape and type."""
    paths = [os.fspath(p) for p in paths]
    arrays = [read(path, chunk_frames, step) for path in paths]
    if not arrays:
        raise ValueError("tarvo.dask.read_many - no paths")
    for path, array in zip(paths, arrays):
        if (array.shape[1:], array.dtype) != (arrays[0].shape[1:], arrays[0].dtype):
            raise Error(f"tarvo.dask.read_many - frames of {path} are {array.shape[1:]} {array.dtype}, "
                        f"those of {paths[0]} {arrays[0].shape[1:]} {arrays[0].dtype}")
    return da.concatenate(arrays, axis=0)
