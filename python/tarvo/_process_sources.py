"""Sources a process keeps open between reads of the same files: a read that
goes on where another left off continues that source's decoder instead of
decoding again from the key frame before it."""

import collections
import os
import threading

# Sources a forked process found open in its parent's copy. They stay
# referenced and untouched: destroying one would reach for the parent's
# decoding threads, which a fork does not copy.
_inherited = []


class ProcessSources:
    """Open sources by path, each opened by `opener(path)` on first use in
    this process, at most `most` of them (None: no limit; beyond it the
    least recently used is let go, closed once no read holds it). A pickled
    copy and a forked process start with none."""

    def __init__(self, opener, most=None):
        self._opener, self._most = opener, most
        self._reset()

    def _reset(self):
        self._open = collections.OrderedDict()  # path -> (file identity, source)
        self._process = os.getpid()
        self._lock = threading.Lock()

    def _own(self):
        """After a fork, starts this process's own sources, and its own lock:
        the parent's may have been held by a thread the fork did not copy."""
        if self._process != os.getpid():
            _inherited.append(self._open)
            self._reset()

    def get(self, path):
        """The source of `path`, opened anew when the file changed since."""
        identity = _identity(path)
        self._own()
        with self._lock:
            kept = self._open.get(path)
            if kept is not None and identity is not None and kept[0] == identity:
                self._open.move_to_end(path)
                return kept[1]
        source = self._opener(path)
        with self._lock:
            self._open[path] = (identity, source)
            self._open.move_to_end(path)
            while self._most is not None and len(self._open) > self._most:
                self._open.popitem(last=False)
        return source

    def close(self):
        """Closes this process's sources; later reads open them again."""
        self._own()
        with self._lock:
            for _, source in self._open.values():
                source.close()
            self._open.clear()

    def __getstate__(self):
        return {"_opener": self._opener, "_most": self._most}

    def __setstate__(self, state):
        self.__dict__.update(state)
        self._reset()


def _identity(path):
    """What tells a file changed; None when it can't be looked at."""
    try:
        status = os.stat(path)
    except OSError:
        return None
    return status.st_dev, status.st_ino, status.st_size, status.st_mtime_ns
