// The frames of a demuxed file's video stream, in stored (decode) order,
// each with where its bytes are. An MP4 or QuickTime file whose movie box
// names every sample gives them from its index, read at opening; any other
// file (a Matroska file written to a pipe has no index at all, a fragmented
// MP4 one per fragment, Matroska cues name key frames only) by one pass
// over its packets.
#pragma once

#include "checked_file.h"

#include <cstddef>
#include <cstdint>
#include <vector>

struct AVFormatContext;

struct av_stored_frame {
    // Where the packet's bytes stand in the file, -1 when the file does not
    // hold them as they are (a demuxer that rewrites them): then `kept` does.
    std::int64_t offset = -1;
    std::size_t size = 0;
    std::int64_t pts = 0;  // in the stream's time base
    bool key = false;
    bool hidden = false;  // an edit list hides it: decoded for the frames after it, never shown
    std::vector<std::uint8_t> kept;
};

// The stream's packets whose data is whole in the file, at most `most` of
// them (-1: no limit); a pass ends at the first damaged or cut one. An
// index is taken only when the first packets, read, agree with it. Other
// streams are left unread. Throws std::bad_alloc.
std::vector<av_stored_frame> av_read_frame_table(AVFormatContext& format, int stream, checked_file& file,
                                                 std::int64_t most);
