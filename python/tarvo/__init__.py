"""tarvo: frames of video files, image lists, raster sequences and still
images as NumPy arrays, through the tarvo library.

    import tarvo
    with tarvo.open("clip.avi") as src:
        print(len(src), src.fps, src.type, src.shape)
        for frame in src:
            ...
        frame, ms = src.read(120)

Frames are top row first; colour frames are (H, W, 3) red, green, blue.
The library is found through $TARVO_LIBRARY or the system's library search.
"""

from ._library import Error
from .source import Source

__all__ = ["Error", "Source", "open"]


def open(name):
    """Opens a source by name; raises tarvo.Error with the library's message."""
    return Source(name)
