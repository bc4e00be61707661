// Which libavcodec decoder reads a video stream, by the four-character code
// of its format block (biCompression) or stream header (fccHandler):
// libavformat's RIFF and QuickTime tables, then the few codes they lack;
// case-insensitive.
#pragma once

#include <cstdint>

extern "C" {
#include <libavcodec/codec_id.h>
}

// AV_CODEC_ID_NONE when no decoder is known for the code.
AVCodecID av_codec_for_tag(std::uint32_t compression);
