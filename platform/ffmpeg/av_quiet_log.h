// Per-context log silencing: the messages of one codec context (or of a call
// that takes a log offset) are raised by this many levels, above any level
// the process logs at. What a decoder has to say reaches the caller through
// our results, not the console; the process-wide log settings stay as the
// host set them.
#pragma once

constexpr int av_quiet_log_offset = 64;
