import os
import pathlib
import shutil
import subprocess

import numpy as np
import pytest

SAMPLES = pathlib.Path(os.environ.get("TARVO_SAMPLES", pathlib.Path(__file__).resolve().parents[2] / "samples"))


def tool_rgb(command, width, height, channels=3):
    """The frames an independent decoder writes to its standard output, top row first."""
    out = subprocess.run(command, check=True, capture_output=True).stdout
    return np.frombuffer(out, np.uint8).reshape(-1, height, width, channels)


def ffmpeg_rgb(path, width, height, pix_fmt="rgb24"):
    """ffmpeg's decode of every frame: red, green, blue (rgb24) and alpha (rgba)."""
    return tool_rgb(["ffmpeg", "-nostdin", "-v", "error", "-i", str(path), "-f", "rawvideo",
                     "-pix_fmt", pix_fmt, "-"], width, height, {"rgb24": 3, "rgba": 4}[pix_fmt])


def magick_pixels(path, width, height, channels):
    kind = "rgb" if channels == 3 else "gray"
    pixels = tool_rgb(["/usr/bin/convert", str(path), "-depth", "8", f"{kind}:-"], width, height, channels)[0]
    return pixels if channels == 3 else pixels[:, :, 0]


@pytest.fixture
def samples():
    return SAMPLES


@pytest.fixture(scope="session")
def clips(tmp_path_factory):
    """AVI files (MJPEG, MPEG-4), a Windows Media file (WMV2), an MP4 file
    (H.264, B-frames) and a WebM file (VP9) made by ffmpeg with its defaults
    for the codec."""
    folder = tmp_path_factory.mktemp("clips")
    made = {}
    for label, name, coding in [("mjpeg", "mjpeg.avi", ["-c:v", "mjpeg"]),
                                ("mpeg4", "mpeg4.avi", ["-c:v", "mpeg4", "-g", "12"]),
                                ("wmv2", "wmv2.wmv", ["-c:v", "wmv2", "-g", "12"]),
                                ("h264", "h264.mp4", ["-c:v", "libx264"]),
                                ("vp9", "vp9.webm", ["-c:v", "libvpx-vp9"])]:
        path = folder / name
        subprocess.run(["ffmpeg", "-nostdin", "-v", "error", "-f", "lavfi", "-i", "testsrc2=size=96x64:rate=25",
                        "-frames:v", "60", *coding, "-y", str(path)], check=True)
        made[label] = path
    return made
