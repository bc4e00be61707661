"""The exception every failure of a source raises."""


class Error(Exception):
    """A call into the library failed, or the module refused a request.

    report: the library's message (or the module's own);
    reason: the line with the reason a platform layer (AVI, Windows Media,
    capture) gave for refusing, or None.
    str(error) is the whole text: the report, then the reason on its own line.
    """

    def __init__(self, report, reason=None):
        super().__init__(report if reason is None else f"{report}\n{reason}")
        self.report = report
        self.reason = reason

    def __reduce__(self):
        # Pickled (e.g. from a worker process) with both parts, not the joined text.
        return type(self), (self.report, self.reason)
