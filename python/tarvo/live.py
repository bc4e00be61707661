"""Live sources: a camera, and the library's test pattern."""

import operator

from ._library import call
from .source import Source


def _format(shape):
    """(width, height, bytes per pixel) of a shape (H, W) or (H, W, B)."""
    if len(shape) not in (2, 3):
        raise ValueError(f"tarvo: a live source's shape is (H, W) or (H, W, bytes per pixel), not {shape!r}")
    height, width, *pixel = (operator.index(n) for n in shape)
    return width, height, pixel[0] if pixel else 1


def _open_live(kind, driver, shape):
    width, height, bytes_per_pixel = _format(shape)
    handle = call("ext_tarvo_createVSLive", kind.encode(), operator.index(driver), width, height, bytes_per_pixel,
                  failed=lambda h: h < 0)
    return Source._over(handle, live=True)


def open_camera(driver, shape):
    """The camera of capture driver `driver` (/dev/video<driver> on Linux)
    with frames of `shape`; raises tarvo.Error with the capture layer's
    reason when it can't be opened."""
    return _open_live("w32MCI", driver, shape)


def open_test_pattern(shape):
    """The library's test pattern, a checkerboard of 50-pixel squares in
    white (255) and light grey (204), in frames of `shape`."""
    return _open_live("test", 0, shape)
