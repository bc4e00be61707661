"""A picture source opened by the library, with frames as NumPy arrays."""

import ctypes
import operator
import threading

import numpy as np

from ._library import Fmt, Frame, call, destroy_later
from .error import Error

# Sources whose members may differ in size: the format is asked before every frame.
_SIZES_MAY_CHANGE = {"txt", "/"}


def _pixels(bottom_up, fmt):
    """The frames in `bottom_up` (each a row of the array: rows packed,
    bottom row first; or one frame as a flat array) with the top row first:
    a view of the same memory.

    1-byte pixels: (H, W) uint8.  2-byte pixels: (H, W) uint16 in the host's
    byte order (16-bit BMP and Sun raster images as stored, 5-5-5 bit fields
    for 16-bit AVI and Windows Media files).
    3-byte pixels: (H, W, 3) uint8, red, green, blue.  4-byte pixels:
    (H, W, 4) uint8, red, green, blue and the fourth byte.  Other sizes:
    (H, W, szPixel) uint8 as delivered."""
    h, w, s = fmt.height, fmt.width, fmt.szPixel
    lead = bottom_up.shape[:-1]
    if s == 2:
        rows = bottom_up.view(np.uint16).reshape(lead + (h, w))
    else:
        rows = bottom_up.reshape(lead + ((h, w) if s == 1 else (h, w, s)))
    return rows[..., ::-1, :, :] if rows.ndim - len(lead) == 3 else rows[..., ::-1, :]


class Source:
    """A file, list, directory or raster sequence opened by the library, or
    a live source (tarvo.open_camera, tarvo.open_test_pattern).

    len(src) frames; src.fps, src.type, src.name, src.live; src.shape and
    src.dtype of the frame last read; src.read(p) -> (frame, ms); iteration
    gives the frames in order; src[i], src[a:b:c] and src.get_batch(positions),
    src.read_batch(positions) -> (frames, time stamps).

    Threads may share a source: each read (seek, format and frame together),
    each batch and close() hold the source's own lock, so they are served one
    after the other. Threads on different sources never wait for each other."""

    def __init__(self, name):
        self._adopt(call("ext_tarvo_createVSFile", str(name).encode(), failed=lambda h: h < 0), live=False)

    @classmethod
    def _over(cls, handle, live):
        """A source over `handle`, which it owns from then on."""
        source = cls.__new__(cls)
        source._adopt(handle, live)
        return source

    def _adopt(self, handle, live):
        self._handle = handle
        self._lock = threading.Lock()
        self.live = live
        try:
            self.type = call("ext_tarvo_type", handle, failed=lambda t: t is None).decode()
            self.name = call("ext_tarvo_asciiDescriptor", handle, failed=lambda t: t is None).decode()
            self._frames = call("ext_tarvo_size", handle, failed=lambda n: n <= 0)
            self.fps = call("ext_tarvo_fps", handle)
            self._fmt = self._ask_format()
        except BaseException:
            self.close()
            raise

    # -- life time ---------------------------------------------------------
    def close(self):
        with self._lock:
            if self._handle is not None:
                call("ext_tarvo_destroy", self._handle)
            self._handle = None

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    def __del__(self):
        handle = getattr(self, "_handle", None)
        if handle is not None:
            destroy_later(handle)

    def _open_handle(self):
        if self._handle is None:
            raise Error("tarvo.Source - the source is closed")
        return self._handle

    # -- what the source is ------------------------------------------------
    def __len__(self):
        return self._frames

    def __repr__(self):
        count = "live" if self.live else f"frames={self._frames}"
        return f"<tarvo.Source {self.name!r} type={self.type!r} {count} fps={self.fps}>"

    @property
    def shape(self):
        """The shape of the frame last read (of frame 0 after opening)."""
        f = self._fmt
        return (f.height, f.width) if f.szPixel in (1, 2) else (f.height, f.width, f.szPixel)

    @property
    def dtype(self):
        return np.dtype(np.uint16 if self._fmt.szPixel == 2 else np.uint8)

    @property
    def position(self):
        with self._lock:
            return self._tell()

    # -- frames: the methods below the public ones run under the lock --------
    def _tell(self):
        return call("ext_tarvo_tell", self._open_handle(), failed=lambda p: p < 0)

    def _index(self, position):
        p = operator.index(position)
        if p < -self._frames or p >= self._frames:
            raise IndexError(f"tarvo.Source - frame {p} of a source of {self._frames} frames")
        return p % self._frames

    def _ask_format(self):
        fmt = Fmt()
        call("ext_tarvo_getFmt", self._open_handle(), ctypes.byref(fmt), failed=lambda r: r != 0)
        return fmt

    def _read_into(self, position, target=None):
        """Reads frame `position` (in range) bottom row first into `target`
        (a uint8 array of the frame's bytes; a new one when None). Returns
        the bytes, the format and the time stamp."""
        handle = self._open_handle()
        call("ext_tarvo_seek", handle, position, failed=lambda r: r != 0)
        if self.type in _SIZES_MAY_CHANGE:
            self._fmt = self._ask_format()
        fmt = self._fmt
        size = fmt.szLine * fmt.height
        if target is None or target.size != size:
            target = np.empty(size, np.uint8)
        frame = Frame(target.ctypes.data, 0)
        call("ext_tarvo_getFrame", handle, ctypes.byref(frame), failed=lambda r: r != 0)
        return target, fmt, frame.msDayUtc

    def read(self, position=None):
        """(frame, time stamp in ms) of frame `position` (negative counts from
        the end), or of the frame at the current position. A live source
        gives the frame of the moment, whatever the position."""
        with self._lock:
            p = self._tell() if position is None else self._index(position)
            bits, fmt, ms = self._read_into(p)
        return _pixels(bits, fmt), ms

    def __iter__(self):
        """The frames from the first on; endless for a live source."""
        for p in range(self._frames):
            yield self.read(p)[0]

    def __getitem__(self, key):
        if isinstance(key, slice):
            return self.get_batch(range(*key.indices(self._frames)))
        return self.read(key)[0]

    def get_batch(self, positions):
        """One (N, H, W[, C]) array of the frames at `positions`, in the order
        asked. The positions are read in ascending order, each once, so a
        stretch between key frames is decoded once; other threads' reads of
        this source wait for the whole batch. All frames must have one shape."""
        return self.read_batch(positions)[0]

    def read_batch(self, positions):
        """(frames, time stamps): get_batch's array, and an int64 array of
        the frames' time stamps in ms, in the same order."""
        with self._lock:
            return self._batch([self._index(p) for p in positions])

    def _batch(self, wanted):
        times = np.empty(len(wanted), np.int64)
        if not wanted:
            return np.empty((0,) + self.shape, self.dtype), times
        # Each position lands in the first slot that asks for it; repeats are copies.
        slots = {}
        for k, p in enumerate(wanted):
            slots.setdefault(p, []).append(k)
        batch = batch_fmt = None
        for p in sorted(slots):
            first = slots[p][0]
            if batch is None:
                bits, batch_fmt, ms = self._read_into(p)
                batch = np.empty((len(wanted), bits.size), np.uint8)
                batch[first] = bits
            else:
                bits, fmt, ms = self._read_into(p, batch[first])
                if (fmt.width, fmt.height, fmt.szPixel) != (batch_fmt.width, batch_fmt.height, batch_fmt.szPixel):
                    raise Error(f"tarvo.Source.get_batch - frame {p} is {fmt.width} x {fmt.height} x "
                                f"{fmt.szPixel}, frame {min(slots)} {batch_fmt.width} x {batch_fmt.height} x "
                                f"{batch_fmt.szPixel}: a batch needs one shape")
            times[slots[p]] = ms
            for k in slots[p][1:]:
                batch[k] = batch[first]
        return _pixels(batch, batch_fmt), times
