#include "wm_asf_file.h"

#include "asferr.h"
#include "av_error_text.h"
#include "av_owning.h"
#include "nserror.h"
#include "wm_error.h"

#include <cerrno>

wm_asf_file::wm_asf_file(const std::string& path) : header_(asf_header::read(path))
{
    const AVInputFormat* asf = av_find_input_format("asf");
    const int opened = avformat_open_input(&context_, path.c_str(), asf, nullptr);
    if (opened < 0)
        throw wm_error(opened == AVERROR(ENOENT) || opened == AVERROR(EACCES) ? NS_E_FILE_OPEN_FAILED : ASF_E_BADFILE,
                       "wm_asf_file - the demuxer refuses " + path + ": " + av_error_text(opened));
    try {
        for (unsigned i = 0; i < context_->nb_streams; ++i) {
            const AVStream* s = context_->streams[i];
            streams_.push_back({static_cast<int>(i), static_cast<WORD>(s->id & 0x7F), s->codecpar->codec_type, {}});
        }
        scan();
    } catch (...) {
        avformat_close_input(&context_);
        throw;
    }
}

wm_asf_file::~wm_asf_file() { avformat_close_input(&context_); }

// Every media object of the video streams, once: what frames there are, where
// they start, which are key frames.
void wm_asf_file::scan()
{
    av_packet_ptr packet(av_packet_alloc());
    if (!packet)
        throw wm_error(E_OUTOFMEMORY, "wm_asf_file - out of memory for a packet");
    for (;;) {
        const int read = av_read_frame(context_, packet.get());
        if (read == AVERROR_EOF)
            break;
        if (read < 0)
            break;  // a damaged tail ends the data: the frames before it stay readable
        const int index = packet->stream_index;
        if (index >= 0 && static_cast<std::size_t>(index) < streams_.size() &&
            streams_[static_cast<std::size_t>(index)].kind == AVMEDIA_TYPE_VIDEO) {
            std::vector<wm_coded_frame>& frames = streams_[static_cast<std::size_t>(index)].frames;
            std::int64_t pts = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
            if (pts == AV_NOPTS_VALUE)
                pts = frames.empty() ? 0 : frames.back().pts;
            frames.push_back({pts, packet->pos, (packet->flags & AV_PKT_FLAG_KEY) != 0, packet->size});
        }
        av_packet_unref(packet.get());
    }
    seek(-1, 0, nullptr);
}

bool wm_asf_file::readPacket(int index, AVPacket* packet)
{
    for (;;) {
        av_packet_unref(packet);
        const int read = av_read_frame(context_, packet);
        if (read == AVERROR_EOF)
            return false;
        if (read < 0)
            throw wm_error(NS_E_FILE_READ, "wm_asf_file - the demuxer fails: " + av_error_text(read));
        if (packet->stream_index == index)
            return true;
    }
}

void wm_asf_file::seek(int index, std::int64_t pts, const void* reader)
{
    movedBy_ = reader;
    if (context_->nb_streams == 0)
        return;  // nothing to read, and libavformat's seek would look at a stream 0
    const int sought = pts == 0 || index < 0 ? av_seek_frame(context_, index < 0 ? 0 : index, 0, AVSEEK_FLAG_BACKWARD)
                                             : av_seek_frame(context_, index, pts, AVSEEK_FLAG_BACKWARD);
    if (sought < 0 && pts != 0)
        seek(index, 0, reader);
    else if (sought < 0)
        throw wm_error(NS_E_FILE_READ, "wm_asf_file - can't return to the start of the data: " + av_error_text(sought));
}
