// Owning pointers for the objects of libavcodec: each is freed by its own
// function, which also clears the caller's pointer.
#pragma once

#include <memory>

extern "C" {
#include <libavcodec/avcodec.h>
}

struct av_context_deleter {
    void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct av_packet_deleter {
    void operator()(AVPacket* p) const { av_packet_free(&p); }
};
struct av_frame_deleter {
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};

using av_context_ptr = std::unique_ptr<AVCodecContext, av_context_deleter>;
using av_packet_ptr = std::unique_ptr<AVPacket, av_packet_deleter>;
using av_frame_ptr = std::unique_ptr<AVFrame, av_frame_deleter>;
