// The frames of one video stream of an ASF file, by number: its frames, in
// stored order, feed the shared stream decoder, which converts picture n
// into packed 24-bit blue-first rows, bottom row first.
//
// Frame n shows picture n of the stream decoder (stored order for decoders
// that keep it, display order for those that reorder) at the n-th of the
// frames' presentation times in ascending order. A seek starts at an entry
// point of the stream (wm_entry_points.h), with a fresh decoder where the
// stream's decoder carries state across key frames.
#pragma once

#include "av_stream_decoder.h"
#include "wm_asf_file.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class wm_video_decoder : private av_chunk_reader {
public:
    // Throws wm_error: NS_E_INVALID_DATA when the stream has no decoder here
    // or a picture size it cannot have.
    wm_video_decoder(wm_asf_file& file, const wm_stream_info& stream);
    ~wm_video_decoder() override;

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
    // The coded frame with the frame-th presentation time.
    const wm_coded_frame& coded(std::int64_t frame) const
    {
        return stream_.frames[static_cast<std::size_t>(order_[static_cast<std::size_t>(frame)])];
    }

    std::size_t chunkBytes(std::int64_t stored) const override;
    void readChunk(std::int64_t stored, std::uint8_t* into, std::size_t bytes) override;
    std::string chunkName(std::int64_t stored) const override;

    wm_asf_file& file_;
    const wm_stream_info& stream_;
    std::int32_t width_ = 0, height_ = 0;
    std::vector<std::int64_t> order_;  // frame number -> stored place, by presentation time
    std::unique_ptr<av_stream_decoder> decoder_;
};
