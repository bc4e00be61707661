#include "av_frame_table.h"

#include "av_owning.h"

#include <algorithm>
#include <cstring>
#include <new>

extern "C" {
#include <libavformat/avformat.h>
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

} // namespace

std::vector<av_stored_frame> av_read_frame_table(AVFormatContext& format, int stream, checked_file& file,
                                                 std::int64_t most)
{
    for (unsigned s = 0; s < format.nb_streams; ++s)
        format.streams[s]->discard = static_cast<int>(s) == stream ? AVDISCARD_DEFAULT : AVDISCARD_ALL;
    av_packet_ptr packet(av_packet_alloc());
    if (!packet)
        throw std::bad_alloc();
    std::vector<av_stored_frame> frames;
    std::vector<std::uint8_t> window;
    std::int64_t lastPts = AV_NOPTS_VALUE;
    while ((most < 0 || static_cast<std::int64_t>(frames.size()) < most) && av_read_frame(&format, packet.get()) >= 0) {
        const AVPacket& p = *packet;
        if (p.stream_index != stream) {
            av_packet_unref(packet.get());
            continue;
        }
        if ((p.flags & AV_PKT_FLAG_CORRUPT) || p.size <= 0) {
            av_packet_unref(packet.get());
            break;
        }
        av_stored_frame f;
        f.size = static_cast<std::size_t>(p.size);
        f.key = (p.flags & AV_PKT_FLAG_KEY) != 0;
        f.hidden = (p.flags & AV_PKT_FLAG_DISCARD) != 0;
        // Without a presentation time, the decoding time; without either, just after the frame before.
        f.pts = p.pts != AV_NOPTS_VALUE ? p.pts : p.dts != AV_NOPTS_VALUE ? p.dts : lastPts == AV_NOPTS_VALUE ? 0 : lastPts + 1;
        lastPts = f.pts;
        f.offset = offsetInFile(p, file, window);
        if (f.offset < 0)
            f.kept.assign(p.data, p.data + p.size);
        frames.push_back(std::move(f));
        av_packet_unref(packet.get());
    }
    return frames;
}
