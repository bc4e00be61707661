"""Live sources: the library's test pattern, and a camera that isn't there."""

import itertools
import os
import random
import re

import numpy as np
import pytest

import tarvo


def checkerboard(height, width):
    """Squares of 50 pixels in 255 and 204, counted from the bottom row and
    the left column, the first band one pixel short of the others; top row
    first."""
    def bands(n):
        return (np.arange(1, n + 1) // 50) % 2

    rows, columns = bands(height)[::-1], bands(width)
    return np.where(rows[:, None] == columns[None, :], 255, 204).astype(np.uint8)


@pytest.mark.parametrize("shape", [(120, 130), (49, 101, 3), (200, 51, 3)])
def test_the_test_pattern_is_a_checkerboard_of_the_shape(shape):
    expected = checkerboard(*shape[:2])
    if len(shape) == 3:
        expected = np.repeat(expected[:, :, None], shape[2], axis=2)
    with tarvo.open_test_pattern(shape) as src:
        assert (src.live, src.type, len(src), src.shape, src.dtype) == (True, "test", 2**31 - 1, shape, np.uint8)
        stamps = []
        for _ in range(3):
            frame, ms = src.read()
            assert np.array_equal(frame, expected)
            stamps.append(ms)
        assert 0 <= stamps[0] <= stamps[1] <= stamps[2]
        assert all(np.array_equal(frame, expected) for frame in itertools.islice(src, 3))
        positions = list(range(5))
        random.Random(5).shuffle(positions)
        assert all(np.array_equal(frame, expected) for frame in src.get_batch(positions))


def test_a_camera_that_is_not_there_raises_the_capture_layers_reason():
    driver = next(n for n in range(64) if not os.path.exists(f"/dev/video{n}"))
    with pytest.raises(tarvo.Error) as caught:
        tarvo.open_camera(driver, (48, 64, 3))
    error = caught.value
    assert error.report == "vs_grab_w32MCI::vs_grab_w32MCI - couldn't connect specified capture driver."
    assert re.fullmatch(rf"the capture layer says: .*/dev/video{driver}\b.*No such file or directory", error.reason)
    assert str(error) == f"{error.report}\n{error.reason}"
