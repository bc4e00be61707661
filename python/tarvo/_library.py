"""libtarvo through ctypes: its exports, and each failure's text read back
from the library for the thread that made the call.

ctypes lets go of the interpreter lock for the length of every call into a
CDLL, so threads on different sources decode at the same time; the library
serves calls on one handle one after the other. Nothing here touches the
standard error stream: the library's own lines reach it as they are.
"""

import ctypes
import ctypes.util
import os
import re

from .error import Error


class Fmt(ctypes.Structure):
    _fields_ = [("width", ctypes.c_int32), ("height", ctypes.c_int32),
                ("szPixel", ctypes.c_int32), ("szLine", ctypes.c_int32)]


class Frame(ctypes.Structure):
    _fields_ = [("bits", ctypes.c_void_p), ("msDayUtc", ctypes.c_int32)]


_I32 = ctypes.c_int32
_PROTOTYPES = {
    "ext_tarvo_createVSFile": (_I32, [ctypes.c_char_p]),
    "ext_tarvo_createVSGrab": (_I32, [ctypes.c_char_p]),
    "ext_tarvo_destroy": (_I32, [_I32]),
    "ext_tarvo_getFmt": (_I32, [_I32, ctypes.POINTER(Fmt)]),
    "ext_tarvo_getFrame": (_I32, [_I32, ctypes.POINTER(Frame)]),
    "ext_tarvo_seek": (_I32, [_I32, _I32]),
    "ext_tarvo_tell": (_I32, [_I32]),
    "ext_tarvo_fps": (ctypes.c_double, [_I32]),
    "ext_tarvo_size": (_I32, [_I32]),
    "ext_tarvo_type": (ctypes.c_char_p, [_I32]),
    "ext_tarvo_asciiDescriptor": (ctypes.c_char_p, [_I32]),
    "ext_tarvo_lastReport": (_I32, [ctypes.c_char_p, _I32]),
    "ext_tarvo_createVSLive": (_I32, [ctypes.c_char_p, _I32, _I32, _I32, _I32]),
}

# The line the library appends to a failure's message where a platform layer
# said why it refused.
_LAYER_REASON = re.compile(r"the [^\n]* layer says: ")


def _load():
    """libtarvo from $TARVO_LIBRARY, else from the system's library search."""
    path = os.environ.get("TARVO_LIBRARY") or ctypes.util.find_library("tarvo") or "libtarvo.so.1"
    try:
        library = ctypes.CDLL(path)
    except OSError as e:
        raise ImportError(f"tarvo: can't load the library {path} ({e}); "
                          "install it or set TARVO_LIBRARY to its path") from None
    for name, (result, arguments) in _PROTOTYPES.items():
        try:
            function = getattr(library, name)
        except AttributeError:
            raise ImportError(f"tarvo: the library {path} has no {name}; it is older than this module") from None
        function.restype = result
        function.argtypes = arguments
    return library


lib = _load()


def last_report():
    """The calling thread's last failure text, "" when its last call succeeded."""
    length = lib.ext_tarvo_lastReport(None, 0)
    if length <= 0:
        return ""
    text = ctypes.create_string_buffer(length + 1)
    lib.ext_tarvo_lastReport(text, length + 1)
    return text.value.decode("utf-8", "replace")


def failure(name):
    """The Error for the failed call of export `name`, from its last report."""
    text = last_report()
    if not text:
        return Error(f"{name} failed")
    message, _, last_line = text.rpartition("\n")
    if message and _LAYER_REASON.match(last_line):
        return Error(message, last_line)
    return Error(text)


# Handles of sources that the garbage collector took without close(). They
# are destroyed at the next call rather than from the finaliser: a finaliser
# may run between a failed call and the reading of its report, in the same
# thread, and any call clears that report.
_orphans = []


def destroy_later(handle):
    _orphans.append(handle)


def call(name, *arguments, failed=lambda result: False):
    """The result of export `name`; raises Error with the library's report
    when `failed(result)`."""
    while _orphans:
        try:
            lib.ext_tarvo_destroy(_orphans.pop())
        except IndexError:  # another thread took the last one
            break
    result = getattr(lib, name)(*arguments)
    if failed(result):
        raise failure(name)
    return result
