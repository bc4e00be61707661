"""tarvo: frames of video files, image lists, raster sequences, still
images and live sources as NumPy arrays, through the tarvo library.

    import tarvo
    with tarvo.open("clip.avi") as src:
        print(len(src), src.fps, src.type, src.shape)
        for frame in src:
            ...
        frame, ms = src.read(120)

Frames are top row first; colour frames are (H, W, 3) red, green, blue.

Failures raise tarvo.Error: e.report is the library's message, e.reason the
line with a platform layer's reason for refusing (or None), str(e) both.
The module reads them back from the library; it never touches the standard
error stream, where the library's own lines go as they are.

Threads: each thread may read its own sources, in parallel (the interpreter
lock is let go during the library's calls). Threads sharing one source are
served one read or batch at a time, each read whole.

Live sources: tarvo.open_camera(driver, shape) and tarvo.open_test_pattern(shape),
shape (H, W) or (H, W, bytes per pixel). They have src.live True and are
endless: len(src) is the library's count for them, 2**31 - 1. src.read()
gives the frame of the moment and its time stamp (ms since opening); a
position means nothing to them. Iteration never ends (take
itertools.islice(src, n)); src.get_batch(range(n)) gives n frames taken one
after the other.

Clips for PyTorch's data loaders: tarvo.torch.ClipDataset (needs PyTorch).
Video files as lazy Dask arrays: tarvo.dask.read and read_many (need Dask).
Neither is imported with tarvo itself.

The library is found through $TARVO_LIBRARY or the system's library search.
"""

from .error import Error
from .live import open_camera, open_test_pattern
from .source import Source

__all__ = ["Error", "Source", "open", "open_camera", "open_test_pattern"]


def open(name):
    """Opens a source by name; raises tarvo.Error with the library's message."""
    return Source(name)
