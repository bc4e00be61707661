// The frames of one video stream of an ASF file, by number: decoded by
// libavcodec from the key frame at or before the one asked for, converted to
// packed 24-bit blue-first rows, bottom row first.
//
// Frames are numbered in presentation order (stored order sorted by time
// stamp; the same for streams without reordering). Every coded frame goes
// into the decoder stamped with its stored place, so a picture names the
// frame it came from; a frame that yields no picture shows the latest one
// before it. Reading on in order keeps the decoder's state and decodes each
// frame once; any other request starts again at a key frame, reached through
// the demuxer's seek and checked against the frame table.
#pragma once

#include "av_owning.h"
#include "av_picture_converter.h"
#include "wm_asf_file.h"

#include <cstdint>
#include <deque>
#include <vector>

class wm_video_decoder {
public:
    // Throws wm_error: NS_E_INVALID_DATA when the stream has no decoder here
    // or a picture size it cannot have.
    wm_video_decoder(wm_asf_file& file, const wm_stream_info& stream);

    std::int32_t width() const { return width_; }
    std::int32_t height() const { return height_; }
    std::size_t lineBytes() const { return static_cast<std::size_t>(width_) * 3; }
    std::size_t frameBytes() const { return lineBytes() * static_cast<std::size_t>(height_); }

    std::int64_t frameCount() const { return static_cast<std::int64_t>(order_.size()); }
    // 100 ns units from the presentation's start.
    QWORD sampleTime(std::int64_t frame) const;
    QWORD sampleDuration(std::int64_t frame) const;
    bool isKey(std::int64_t frame) const { return coded(frame).key; }
    // The first frame whose sample time is at or after `time` (frameCount() if none).
    std::int64_t firstFrameAtOrAfter(QWORD time) const;
    // Mean distance of the frames' times (100 ns), 0 for fewer than two frames.
    REFERENCE_TIME meanTimePerFrame() const;

    // Writes frame `frame` (below frameCount()) into `out`, frameBytes() bytes.
    // Throws wm_error: NS_E_FILE_READ when the file no longer holds the frames
    // it held at opening, NS_E_INVALID_DATA when the decoder fails.
    void decode(std::int64_t frame, unsigned char* out);

private:
    const wm_coded_frame& coded(std::int64_t frame) const
    {
        return stream_.frames[static_cast<std::size_t>(order_[static_cast<std::size_t>(frame)])];
    }
    void decodeStored(std::int64_t stored);
    bool canGoOn(std::int64_t stored, std::size_t key) const;
    void restart(std::size_t key);
    void positionDemuxer(std::int64_t stored);
    bool readNext();
    bool receive();
    void sendNext();
    void take(av_frame_ptr& picture);
    std::int64_t stampOf(const AVFrame& picture) const;
    [[noreturn]] void fail(HRESULT code, const std::string& what);

    wm_asf_file& file_;
    const wm_stream_info& stream_;
    std::int32_t width_ = 0, height_ = 0;
    std::vector<std::int64_t> order_;  // frame number -> stored place
    std::vector<std::int64_t> keys_;   // stored places where decoding may start

    av_context_ptr context_;
    av_packet_ptr packet_;
    av_frame_ptr incoming_, held_;
    av_picture_converter converter_;
    bool delays_ = false;  // the decoder may give a picture later than its frame went in

    bool positioned_ = false;
    std::int64_t demuxNext_ = 0;  // the stored place of the demuxer's next packet of the stream
    bool pending_ = false;        // packet_ holds that packet already
    std::int64_t nextIn_ = 0;     // the stored place of the next frame for the decoder
    bool draining_ = false, ended_ = false;
    std::int64_t heldStamp_ = -1;        // the picture in held_
    std::deque<av_frame_ptr> ahead_;     // pictures stamped after the frame asked for
    std::int64_t wanted_ = -1;
};
