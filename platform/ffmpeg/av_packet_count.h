// Packets handed to decoders, counted per thread: every layer that decodes
// sends its packets through av_send_counted, so that a test can bound
// the work a seek costs by a count, where a clock would depend on the
// machine. Nothing of it is exported from the library.
#pragma once

#include <cstdint>

extern "C" {
#include <libavcodec/avcodec.h>
}

// avcodec_send_packet, counting `packet` unless it is the end of the stream (null).
int av_send_counted(AVCodecContext* context, const AVPacket* packet);

// The packets this thread has sent to decoders so far.
std::uint64_t av_packets_sent();

// Counts `packets` sent by a helper thread for this thread's request.
void av_packets_credit(std::uint64_t packets);
