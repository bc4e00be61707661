#include "av_packet_count.h"

namespace {

// Per thread: threads decoding other streams at the same time add nothing to a test's count.
thread_local std::uint64_t sent = 0;

} // namespace

int av_send_counted(AVCodecContext* context, const AVPacket* packet)
{
    if (packet)
        ++sent;
    return avcodec_send_packet(context, packet);
}

std::uint64_t av_packets_sent() { return sent; }

void av_packets_credit(std::uint64_t packets) { sent += packets; }
