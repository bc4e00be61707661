// The frames of one video stream of an ASF file, by number: decoded by
// libavcodec from the key frame at or before the one asked for, converted to
// packed 24-bit blue-first rows, bottom row first.
//
// Frames are numbered in presentation order (stored order sorted by time
// stamp; the same for streams without reordering). Every coded frame goes
// into the decoder stamped with its stored place, so a picture names the
// frame it came from; a frame that yields no picture shows the latest one
// before it. Reading on in order keeps the decoder's state and decodes each
// frame once; any other request starts again at a key frame, each frame's
// bytes read by its place in the file's frame table. Several decoders
// are kept, each where its last request left it. The pictures decoded on the
// way to a frame asked for out of order are kept (the least recently used go
// first, within a fixed budget of bytes), so that a request for one of them
// is converted without decoding.
#pragma once

#include "av_owning.h"
#include "av_picture_converter.h"
#include "wm_asf_file.h"
#include "wm_entry_points.h"

#include <cstdint>
#include <deque>
#include <list>
#include <map>
#include <memory>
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
    // One decoder and where it stands. Several are kept, each where its last
    // request left it, so that requests that alternate between parts of the
    // stream each read on instead of starting again.
    struct decoding_line {
        av_context_ptr context;
        av_frame_ptr held;              // the picture of the frame asked for last
        std::int64_t heldStamp = -1;
        std::deque<av_frame_ptr> ahead;  // pictures stamped after it
        std::int64_t nextIn = 0;        // the stored place of the next frame for the decoder
        std::int64_t firstFrame = 0;    // the pictures stamped before it are not the frames' (see wm_entry_points.h)
        bool positioned = false, draining = false, ended = false;
        std::uint64_t lastUse = 0;
    };

    const wm_coded_frame& coded(std::int64_t frame) const
    {
        return stream_.frames[static_cast<std::size_t>(order_[static_cast<std::size_t>(frame)])];
    }
    decoding_line& lineFor(std::int64_t stored, std::size_t key);
    av_context_ptr openContext() const;
    void findKeys();
    void decodeStored(decoding_line& line, std::int64_t stored, std::size_t key);
    bool canGoOn(const decoding_line& line, std::int64_t stored, std::size_t key) const;
    void restart(decoding_line& line, std::size_t key);
    bool receive(decoding_line& line);
    void sendNext(decoding_line& line);
    void take(decoding_line& line, av_frame_ptr& picture);
    void keep(const AVFrame& picture, std::int64_t stamp);
    const AVFrame* kept(std::int64_t stamp);
    std::int64_t stampOf(const AVFrame& picture, const decoding_line& line) const;
    [[noreturn]] void fail(HRESULT code, const std::string& what);

    wm_asf_file& file_;
    const wm_stream_info& stream_;
    const AVCodec* codec_ = nullptr;
    AVCodecID codecId_ = AV_CODEC_ID_NONE;
    std::int32_t width_ = 0, height_ = 0;
    std::vector<std::int64_t> order_;  // frame number -> stored place
    std::vector<wm_entry_point> keys_;  // where decoding may start, in stored order

    av_packet_ptr packet_;
    av_frame_ptr incoming_;
    av_picture_converter converter_;
    bool delays_ = false;  // the decoder may give a picture later than its frame went in

    std::vector<std::unique_ptr<decoding_line>> lines_;
    decoding_line* failing_ = nullptr;  // the line at work
    std::uint64_t uses_ = 0;

    std::int64_t wanted_ = -1;
    bool keeping_ = false;  // the request at work keeps the pictures it decodes

    // Decoded pictures by stamp, most recently used first in `recent_`.
    struct kept_picture {
        av_frame_ptr picture;
        std::list<std::int64_t>::iterator place;
    };
    std::map<std::int64_t, kept_picture> kept_;
    std::list<std::int64_t> recent_;
    std::size_t keptBytes_ = 0;
};
