// An ASF file opened with libavformat's demuxer, and the frame table of each
// of its video streams, from one pass over its data at opening.
#pragma once

#include "asf_header.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

extern "C" {
#include <libavformat/avformat.h>
}

// One coded frame (media object) of a video stream, in stored order.
struct wm_coded_frame {
    std::int64_t pts;  // milliseconds from the presentation's start
    std::int64_t pos;  // byte position of the data packet it starts in
    bool key;
    int size;          // bytes
};

struct wm_stream_info {
    int index;           // libavformat's stream index
    WORD number;         // the ASF stream number
    AVMediaType kind;
    std::vector<wm_coded_frame> frames;  // video only
};

class wm_asf_file {
public:
    // Throws wm_error: NS_E_FILE_OPEN_FAILED when the file cannot be read,
    // ASF_E_BADFILE when it is no ASF file the demuxer reads.
    explicit wm_asf_file(const std::string& path);
    ~wm_asf_file();
    wm_asf_file(const wm_asf_file&) = delete;
    wm_asf_file& operator=(const wm_asf_file&) = delete;

    const asf_header& header() const { return header_; }
    const std::vector<wm_stream_info>& streams() const { return streams_; }
    const AVCodecParameters& parameters(int index) const { return *context_->streams[index]->codecpar; }

    // The next packet of stream `index` into `packet` (others are skipped);
    // false at the end of the data. Throws wm_error(NS_E_FILE_READ) when the
    // demuxer fails.
    bool readPacket(int index, AVPacket* packet);
    // Repositions the demuxer at or before the key frame of stream `index`
    // at `pts` (0: the start of the data); the caller finds out where it
    // landed. `reader` is remembered as the one that moved it.
    void seek(int index, std::int64_t pts, const void* reader);
    // Who moved the demuxer last: a reader whose own position is known only
    // while this is itself.
    const void* movedBy() const { return movedBy_; }
    void claim(const void* reader) { movedBy_ = reader; }

private:
    void scan();

    asf_header header_;
    AVFormatContext* context_ = nullptr;
    std::vector<wm_stream_info> streams_;
    const void* movedBy_ = nullptr;
};
