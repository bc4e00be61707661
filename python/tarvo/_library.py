"""The eleven exports of libtarvo through ctypes, and the library's failure
reports, which it writes on the standard error stream, caught around each call.
"""

import ctypes
import ctypes.util
import os
import tempfile
import threading


class Error(Exception):
    """A call into the library failed; the text is the library's own report."""


class Fmt(ctypes.Structure):
    _fields_ = [("width", ctypes.c_int32), ("height", ctypes.c_int32),
                ("szPixel", ctypes.c_int32), ("szLine", ctypes.c_int32)]


class Frame(ctypes.Structure):
    _fields_ = [("bits", ctypes.c_void_p), ("msDayUtc", ctypes.c_int32)]


_PROTOTYPES = {
    "ext_tarvo_createVSFile": (ctypes.c_int32, [ctypes.c_char_p]),
    "ext_tarvo_createVSGrab": (ctypes.c_int32, [ctypes.c_char_p]),
    "ext_tarvo_destroy": (ctypes.c_int32, [ctypes.c_int32]),
    "ext_tarvo_getFmt": (ctypes.c_int32, [ctypes.c_int32, ctypes.POINTER(Fmt)]),
    "ext_tarvo_getFrame": (ctypes.c_int32, [ctypes.c_int32, ctypes.POINTER(Frame)]),
    "ext_tarvo_seek": (ctypes.c_int32, [ctypes.c_int32, ctypes.c_int32]),
    "ext_tarvo_tell": (ctypes.c_int32, [ctypes.c_int32]),
    "ext_tarvo_fps": (ctypes.c_double, [ctypes.c_int32]),
    "ext_tarvo_size": (ctypes.c_int32, [ctypes.c_int32]),
    "ext_tarvo_type": (ctypes.c_char_p, [ctypes.c_int32]),
    "ext_tarvo_asciiDescriptor": (ctypes.c_char_p, [ctypes.c_int32]),
}

REPORT_HEAD = "ext_tarvo_interface: caught exception in library object:\n"


def _load():
    """libtarvo from $TARVO_LIBRARY, else from the system's library search."""
    path = os.environ.get("TARVO_LIBRARY") or ctypes.util.find_library("tarvo") or "libtarvo.so.1"
    try:
        library = ctypes.CDLL(path)
    except OSError as e:
        raise ImportError(f"tarvo: can't load the library {path} ({e}); "
                          "install it or set TARVO_LIBRARY to its path") from None
    for name, (result, arguments) in _PROTOTYPES.items():
        function = getattr(library, name)
        function.restype = result
        function.argtypes = arguments
    return library


lib = _load()

# The library's calls must not overlap, and standard error is redirected
# process-wide while one runs.
_lock = threading.Lock()


def split_reports(text):
    """The library's failure reports in `text`, and what remains of it."""
    reports, rest = [], []
    while True:
        at = text.find(REPORT_HEAD)
        if at < 0:
            rest.append(text)
            break
        rest.append(text[:at])
        body = text[at + len(REPORT_HEAD):]
        end = body.find("\n\n")
        if end < 0:
            end = len(body)
        reports.append(body[:end].rstrip("\n"))
        text = body[end + 2:]
    return reports, "".join(rest)


_capture = tempfile.TemporaryFile()  # one for the process: a call only truncates it


def call(name, *arguments):
    """Calls export `name` with standard error caught. Returns its result and
    the failure report it wrote ("" when none); everything else it wrote on
    standard error goes on to the real standard error."""
    function = getattr(lib, name)
    capture = _capture.fileno()
    with _lock:
        os.ftruncate(capture, 0)
        os.lseek(capture, 0, os.SEEK_SET)
        saved = os.dup(2)
        try:
            os.dup2(capture, 2)
            try:
                result = function(*arguments)
            finally:
                os.dup2(saved, 2)
        finally:
            os.close(saved)
        size = os.lseek(capture, 0, os.SEEK_CUR)
        written = os.pread(capture, size, 0).decode("utf-8", "replace") if size else ""
    if not written:
        return result, ""
    reports, rest = split_reports(written)
    if rest:
        os.write(2, rest.encode("utf-8"))
    return result, "\n".join(reports)
