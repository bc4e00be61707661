import os
import pathlib
import random
import re
import shutil
import subprocess

import numpy as np
import pytest

import tarvo
from conftest import SAMPLES, ffmpeg_rgb, magick_pixels


def test_an_avi_file_gives_ffmpegs_frames_in_any_order(samples):
    with tarvo.open(samples / "clip.avi") as src:
        assert (len(src), src.type, src.shape, src.dtype) == (10, "avi", (48, 64, 3), np.uint8)
        assert src.fps == pytest.approx(30000 / 1001)
        expected = ffmpeg_rgb(samples / "clip.avi", 64, 48)
        assert all(np.array_equal(f, e) for f, e in zip(src, expected))
        positions = list(range(len(src)))
        random.Random(7).shuffle(positions)
        for p in positions:
            frame, ms = src.read(p)
            assert np.array_equal(frame, expected[p])
            assert ms == (p * 1001000 + 15000) // 30000


def every_sample():
    return sorted(p.name for p in SAMPLES.iterdir() if p.is_file() and p.suffix != ".md")


@pytest.mark.parametrize("name", every_sample())
def test_every_sample_reads_the_same_in_any_order(samples, name):
    with tarvo.open(samples / name) as src:
        assert len(src) >= 1 and src.type != "<none>"
        in_order = [src.read(p) for p in range(len(src))]
        positions = list(range(len(src)))
        random.Random(3).shuffle(positions)
        for p in positions:
            frame, ms = src.read(p)
            assert np.array_equal(frame, in_order[p][0]) and ms == in_order[p][1], p
        if len({f.shape for f, _ in in_order}) == 1:
            assert np.array_equal(src.get_batch(positions), np.stack([in_order[p][0] for p in positions]))


def made_by(name, *command):
    """A maker of file `name` in a given folder: `command` with the file's path last."""
    def make(folder):
        path = folder / name
        subprocess.run([*command, str(path)], check=True)
        return path
    return make


def made_by_ffmpeg(name, *coding, frames=3, picture="testsrc2=size=64x48:rate=25"):
    """ffmpeg's test picture written with `coding`."""
    return made_by(name, "ffmpeg", "-nostdin", "-v", "error", "-f", "lavfi", "-i", picture, "-frames:v", str(frames),
                   *coding, "-y")


def five_bit_fields(path, width, height):
    """2-byte 5-5-5 pixels as the module gives them: words in the host's order,
    red in bits 10-14, green in 5-9, blue in 0-4; here the top five bits of
    each of ffmpeg's 8-bit colours."""
    rgb = ffmpeg_rgb(path, width, height).astype(np.uint16) >> 3
    return rgb[..., 0] << 10 | rgb[..., 1] << 5 | rgb[..., 2]


# Frames of 2- and 4-byte pixels and of the Windows Media sample, laid out as
# the module documents them, with the pixels of ffmpeg's decode of the same
# file. A 16-bit BMP's pixels are the file's words, 5-5-5 when ffmpeg writes
# them; a 32-bit AVI's fourth byte is its alpha, made to differ from pixel to
# pixel.
LAYOUTS = {
    "5-5-5 AVI": (made_by_ffmpeg("rgb555.avi", "-c:v", "rawvideo", "-pix_fmt", "rgb555le"), five_bit_fields),
    "16-bit BMP": (made_by_ffmpeg("rgb555.bmp", "-pix_fmt", "rgb555le", frames=1), five_bit_fields),
    "32-bit AVI": (made_by_ffmpeg("bgra.avi", "-c:v", "rawvideo", "-pix_fmt", "bgra",
                                  picture="testsrc2=size=64x48:rate=25,format=rgba,"
                                          "geq=r='r(X,Y)':g='g(X,Y)':b='b(X,Y)':a='X*3+Y'"),
                   lambda path, width, height: ffmpeg_rgb(path, width, height, "rgba")),
    "Windows Media sample": (lambda folder: SAMPLES / "clip.wmv", ffmpeg_rgb),
}


@pytest.mark.parametrize("case", LAYOUTS)
def test_frames_are_laid_out_as_documented_with_ffmpegs_pixels(tmp_path, case):
    make, decode = LAYOUTS[case]
    path = make(tmp_path)
    expected = decode(path, 64, 48)
    with tarvo.open(path) as src:
        frames = np.stack([src.read(p)[0] for p in range(len(src))])
        assert (frames.dtype, frames.shape) == (expected.dtype, expected.shape)
        assert np.array_equal(frames, expected)
        assert np.array_equal(src[:], expected)


def test_still_images_and_lists_give_the_pictures_of_their_files(samples):
    with tarvo.open(samples / "still.ppm") as src:
        assert (len(src), src.type, src.fps) == (1, "null", 0.0)
        assert np.array_equal(src[0], magick_pixels(samples / "still.ppm", 64, 48, 3))
    with tarvo.open(samples / "sequence.txt") as src:
        assert src.type == "txt"
        names = [f"f{k}.pgm" for k in range(6)]
        for k, frame in enumerate(src):
            assert frame.shape == (48, 64)
            assert np.array_equal(frame, magick_pixels(samples / "frames" / names[k], 64, 48, 1)), k


def test_a_list_of_mixed_sizes_is_read_frame_by_frame(samples):
    with tarvo.open(samples / "mixed.txt") as src:
        shapes = [frame.shape for frame in src]
        assert shapes[-1] == (48, 64) and shapes[0] == (48, 64, 3)
        assert np.array_equal(src[0], magick_pixels(samples / "still.ppm", 64, 48, 3))
        with pytest.raises(tarvo.Error, match="a batch needs one shape"):
            src.get_batch(range(len(src)))


def test_a_raster_sequence_matches_its_frames_one_by_one(samples):
    with tarvo.open(samples / "sequence.srs") as src:
        assert src.type == "srs"
        frames = list(src)
        assert len(frames) == len(src) > 1
        for p in reversed(range(len(src))):
            assert np.array_equal(src.read(p)[0], frames[p])


def test_frames_are_views_top_row_first(samples):
    with tarvo.open(samples / "clip.avi") as src:
        frame = src[0]
        assert frame.base is not None and frame.strides[0] < 0


@pytest.mark.parametrize("codec", ["mjpeg", "mpeg4"])
def test_batches_come_in_the_order_asked_and_exact(clips, codec):
    path = clips[codec]
    expected = ffmpeg_rgb(path, 96, 64)
    with tarvo.open(path) as src:
        asked = [5, 40, 7, 7, 59, 0, -1]
        batch = src.get_batch(asked)
        assert batch.shape == (len(asked), 64, 96, 3)
        for k, p in enumerate(asked):
            assert np.array_equal(batch[k], expected[p]), (k, p)
        assert np.array_equal(src[10:50:5], expected[10:50:5])
        assert src[5:5].shape == (0, 64, 96, 3)


def test_batches_read_each_position_once_in_ascending_order(clips, monkeypatch):
    with tarvo.open(clips["mpeg4"]) as src:
        seen = []
        read_into = src._read_into
        monkeypatch.setattr(src, "_read_into", lambda p, target=None: (seen.append(p), read_into(p, target))[1])
        src.get_batch([30, 2, 30, 17, 2])
        assert seen == [2, 17, 30]


def damaged(source, cut):
    """A copy of file `source` passed through `cut` (bytes to bytes)."""
    def make(folder):
        path = folder / f"damaged{source.suffix}"
        path.write_bytes(cut(source.read_bytes()))
        return path
    return make


# The file each case opens (made in a scratch folder), the library's message
# and the line with the layer's reason (a pattern; None: the layer gave none).
FAILURES = {
    "missing AVI": (lambda folder: folder / "none.avi", "util::AviRead::AviRead - can't open AVI file!",
                    "the AVI layer says: can't open {path}"),
    "AVI without header list": (damaged(SAMPLES / "clip.avi", lambda b: b.replace(b"hdrl", b"hdrx", 1)),
                                "util::AviRead::AviRead - can't open AVI file!",
                                r"the AVI layer says: no header list \(hdrl\)"),
    "WMV cut in its header": (damaged(SAMPLES / "clip.wmv", lambda b: b[:200]),
                              "vs_file_wmv_imp - couldn't open input file",
                              "the Windows Media layer says: asf_header - .+"),
    "missing PPM": (lambda folder: folder / "none.ppm", "img_io_load_pxm - can't open {path}", None),
    "16-bit PGM": (made_by("deep.pgm", "/usr/bin/convert", "-size", "64x48", "gradient:", "-depth", "16"),
                   "img_io_load_pxm - illegal maxval: 65535", None),
}


@pytest.mark.parametrize("case", FAILURES)
def test_failures_raise_the_librarys_message_and_the_layers_reason(tmp_path, case):
    make, report, reason = FAILURES[case]
    path = make(tmp_path)
    with pytest.raises(tarvo.Error) as caught:
        tarvo.open(path)
    error = caught.value
    assert error.report == report.format(path=path)
    if reason is None:
        assert error.reason is None and str(error) == error.report
    else:
        assert re.fullmatch(reason.format(path=re.escape(str(path))), error.reason), error.reason
        assert str(error) == f"{error.report}\n{error.reason}"


def test_reading_out_of_range_or_closed_raises(samples):
    with tarvo.open(samples / "clip.avi") as src:
        with pytest.raises(IndexError):
            src.read(10)
    with pytest.raises(tarvo.Error, match="closed"):
        src.read(0)


def test_the_librarys_lines_reach_standard_error_as_they_are(tmp_path, capfd):
    with pytest.raises(tarvo.Error):
        tarvo.open(tmp_path / "none.ppm")
    assert capfd.readouterr().err == (f"ext_tarvo_createVSFile: {tmp_path / 'none.ppm'}\n"
                                      "ext_tarvo_interface: caught exception in library object:\n"
                                      f"img_io_load_pxm - can't open {tmp_path / 'none.ppm'}\n\n")
    os.write(2, b"host text\n")
    assert capfd.readouterr().err == "host text\n"


def readme_install_lines():
    """The indented command lines after the README's words on installing into a virtual environment."""
    text = (pathlib.Path(__file__).resolve().parents[2] / "README.md").read_text()
    after = text[text.index("Install it into a virtual environment"):].split("\n\n", 2)[1]
    return [line[4:] for line in after.splitlines() if line.startswith("    ")]


def test_the_readmes_install_lines_work_as_written(tmp_path):
    lines = readme_install_lines()
    assert len(lines) == 2
    # A checkout of our own: copies, so that pip's leftovers stay out of the real one.
    here = pathlib.Path(__file__).resolve().parents[1]
    shutil.copytree(here, tmp_path / "python", ignore=shutil.ignore_patterns("tests", "build", "*.egg-info",
                                                                            "__pycache__"))
    (tmp_path / "samples").symlink_to(SAMPLES)
    (tmp_path / "build" / "tarvo").mkdir(parents=True)
    (tmp_path / "build" / "tarvo" / "libtarvo.so").symlink_to(os.environ["TARVO_LIBRARY"])
    # Whatever python3 comes first on the PATH; nothing of the tests' module path.
    shell = {k: v for k, v in os.environ.items() if k not in ("PYTHONPATH", "TARVO_LIBRARY")}
    out = subprocess.run(["sh", "-ec", "\n".join(lines)], check=True, capture_output=True, text=True,
                         cwd=tmp_path, env=shell).stdout
    assert out.splitlines()[-1] == "10"
    where = subprocess.run([str(tmp_path / "venv" / "bin" / "python"), "-c",
                            "import importlib.util; print(importlib.util.find_spec('tarvo').origin)"],
                           check=True, capture_output=True, text=True, cwd=tmp_path, env=shell).stdout
    assert where.startswith(str(tmp_path / "venv"))
