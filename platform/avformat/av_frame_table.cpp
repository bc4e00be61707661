#include "av_frame_table.h"

#include "av_owning.h"
#include "mov_sample_boxes.h"

#include <algorithm>
#include <cstring>
#include <new>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/avstring.h>
}

namespace {

// Demuxers report a packet's position as that of its container element
// (a Matroska block starts with a track number, a time code and flags
// before the frame's bytes): the frame's bytes are looked for within this
// many bytes after it, and taken from the file only when found there whole.
constexpr std::int64_t mostHeaderBytes = 64;

std::int64_t offsetInFile(const AVPacket& packet, checked_file& file, std::vector<std::uint8_t>& window)
{
    if (packet.pos < 0 || packet.size <= 0 || packet.pos > file.size())
        return -1;
    const std::int64_t size = packet.size;
    const std::int64_t span = std::min<std::int64_t>(file.size() - packet.pos, size + mostHeaderBytes);
    if (span < size)
        return -1;
    window.resize(static_cast<std::size_t>(span));
    if (!file.readAt(packet.pos, window.data(), span))
        return -1;
    for (std::int64_t at = 0; at + size <= span; ++at)
        if (std::memcmp(window.data() + at, packet.data, static_cast<std::size_t>(size)) == 0)
            return packet.pos + at;
    return -1;
}

// Frames read from the stream's packets, appended to `frames`.
class packet_pass {
public:
    packet_pass(AVFormatContext& format, int stream, checked_file& file)
        : format_(format), stream_(stream), file_(file), packet_(av_packet_alloc())
    {
        if (!packet_)
            throw std::bad_alloc();
    }

    // Until `frames` holds `until` frames (-1: no limit) or the packets end
    // (at the first damaged one too).
    void readInto(std::vector<av_stored_frame>& frames, std::int64_t until)
    {
        while ((until < 0 || static_cast<std::int64_t>(frames.size()) < until) &&
               av_read_frame(&format_, packet_.get()) >= 0) {
            const AVPacket& p = *packet_;
            const bool ours = p.stream_index == stream_;
            if (ours && ((p.flags & AV_PKT_FLAG_CORRUPT) || p.size <= 0)) {
                av_packet_unref(packet_.get());
                break;
            }
            if (ours)
                frames.push_back(frame(p, frames.empty() ? AV_NOPTS_VALUE : frames.back().pts));
            av_packet_unref(packet_.get());
        }
    }

private:
    av_stored_frame frame(const AVPacket& p, std::int64_t lastPts)
    {
        av_stored_frame f;
        f.size = static_cast<std::size_t>(p.size);
        f.key = (p.flags & AV_PKT_FLAG_KEY) != 0;
        f.hidden = (p.flags & AV_PKT_FLAG_DISCARD) != 0;
        // Without a presentation time, the decoding time; without either, just after the frame before.
        f.pts = p.pts != AV_NOPTS_VALUE ? p.pts : p.dts != AV_NOPTS_VALUE ? p.dts : lastPts == AV_NOPTS_VALUE ? 0 : lastPts + 1;
        f.offset = offsetInFile(p, file_, window_);
        if (f.offset < 0)
            f.kept.assign(p.data, p.data + p.size);
        return f;
    }

    AVFormatContext& format_;
    int stream_;
    checked_file& file_;
    av_packet_ptr packet_;
    std::vector<std::uint8_t> window_;
};

// Where the demuxer's index (a stretch of the track's samples: an edit list
// drops those before the key frame its start needs) begins among the
// track's samples, found by their sizes; -1 when nowhere, or when finding it
// would take more than a few looks at each sample (sizes made to repeat).
std::int64_t firstIndexedSample(AVStream& st, const std::vector<std::uint32_t>& sizes)
{
    const int entries = avformat_index_get_entries_count(&st);
    std::int64_t looks = 4 * static_cast<std::int64_t>(sizes.size()) + 64;
    for (std::size_t first = 0; first + static_cast<std::size_t>(entries) <= sizes.size(); ++first) {
        int k = 0;
        while (k < entries && static_cast<std::uint32_t>(avformat_index_get_entry(&st, k)->size) == sizes[first + std::size_t(k)])
            ++k;
        if (k == entries)
            return static_cast<std::int64_t>(first);
        if ((looks -= k + 1) < 0)
            return -1;
    }
    return -1;
}

// The frame table of an MP4 or QuickTime file whose movie box names every
// sample, from the demuxer's index and the track's composition offsets,
// without reading a sample; empty for any other file.
std::vector<av_stored_frame> indexedFrameTable(AVFormatContext& format, AVStream& st, checked_file& file,
                                               std::int64_t most)
{
    mov_track_samples samples;
    if (!av_match_list("mov", format.iformat->name, ',') || avformat_index_get_entries_count(&st) <= 0 || st.id <= 0 ||
        !mov_read_track_samples(file, static_cast<std::uint32_t>(st.id), st.nb_frames, samples))
        return {};
    const std::int64_t first = firstIndexedSample(st, samples.sizes);
    if (first < 0)
        return {};
    std::int64_t count = avformat_index_get_entries_count(&st);
    if (most >= 0)
        count = std::min(count, most);
    std::vector<av_stored_frame> frames;
    frames.reserve(static_cast<std::size_t>(count));
    for (std::int64_t k = 0; k < count; ++k) {
        const AVIndexEntry& e = *avformat_index_get_entry(&st, static_cast<int>(k));
        av_stored_frame f;
        f.offset = e.pos;
        f.size = static_cast<std::size_t>(e.size);
        f.key = (e.flags & AVINDEX_KEYFRAME) != 0;
        f.hidden = (e.flags & AVINDEX_DISCARD_FRAME) != 0;
        const std::int64_t offset =
            samples.compositionOffsets.empty() ? 0 : samples.compositionOffsets[static_cast<std::size_t>(first + k)];
        // As a pass does, the table ends at the first sample without bytes
        // in the file or without a time.
        if (e.pos < 0 || e.size <= 0 || __builtin_add_overflow(e.timestamp, offset, &f.pts))
            break;
        frames.push_back(std::move(f));
    }
    return frames;
}

// Whether the frames read from the first packets are the table's first,
// their bytes where the table places them and their times as far apart.
bool agrees(const std::vector<av_stored_frame>& read, const std::vector<av_stored_frame>& table)
{
    if (read.empty() || read.size() > table.size())
        return false;
    for (std::size_t k = 0; k < read.size(); ++k) {
        const av_stored_frame &r = read[k], &t = table[k];
        if (r.offset != t.offset || r.size != t.size || r.key != t.key || r.hidden != t.hidden ||
            r.pts - read[0].pts != t.pts - table[0].pts)
            return false;
    }
    return true;
}

// Packets that must agree with an index before the index is taken for the
// whole stream: more than any reordering of frames spans.
constexpr std::int64_t checkedPackets = 64;

} // namespace

std::vector<av_stored_frame> av_read_frame_table(AVFormatContext& format, int stream, checked_file& file,
                                                 std::int64_t most)
{
    for (unsigned s = 0; s < format.nb_streams; ++s)
        format.streams[s]->discard = static_cast<int>(s) == stream ? AVDISCARD_DEFAULT : AVDISCARD_ALL;
    std::vector<av_stored_frame> indexed = indexedFrameTable(format, *format.streams[stream], file, most);
    packet_pass pass(format, stream, file);
    std::vector<av_stored_frame> frames;
    if (!indexed.empty()) {
        pass.readInto(frames, std::min<std::int64_t>(checkedPackets, static_cast<std::int64_t>(indexed.size())));
        if (agrees(frames, indexed))
            return indexed;
    }
    pass.readInto(frames, most);
    return frames;
}
