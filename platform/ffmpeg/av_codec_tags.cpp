#include "av_codec_tags.h"

#include <cctype>

extern "C" {
#include <libavformat/avformat.h>
}

namespace {

struct tag {
    char code[5];
    AVCodecID codec;
};

// Codes seen in AVI files that the tables of libavformat do not carry.
const tag extraTags[] = {
    {"PVMM", AV_CODEC_ID_MPEG4}, {"HEVC", AV_CODEC_ID_HEVC}, {"H265", AV_CODEC_ID_HEVC}, {"X265", AV_CODEC_ID_HEVC},
};

// The run-length compressions of device-independent bitmaps.
constexpr std::uint32_t bitmapRle8 = 1;
constexpr std::uint32_t bitmapRle4 = 2;

std::uint32_t upper(std::uint32_t code)
{
    std::uint32_t result = 0;
    for (int i = 0; i < 4; ++i)
        result |= std::uint32_t(std::toupper(static_cast<unsigned char>(code >> (8 * i)))) << (8 * i);
    return result;
}

std::uint32_t fourcc(const char (&code)[5])
{
    std::uint32_t result = 0;
    for (int i = 0; i < 4; ++i)
        result |= std::uint32_t(static_cast<unsigned char>(code[i])) << (8 * i);
    return result;
}

} // namespace

AVCodecID av_codec_for_tag(std::uint32_t compression)
{
    if (compression == bitmapRle8 || compression == bitmapRle4)
        return AV_CODEC_ID_MSRLE;
    // The tables the AVI demuxer of libavformat reads codes with: RIFF, then
    // QuickTime (exact code first, then upper case, in each).
    const AVCodecTag* const tables[] = {avformat_get_riff_video_tags(), avformat_get_mov_video_tags(), nullptr};
    const AVCodecID known = av_codec_get_id(tables, compression);
    if (known != AV_CODEC_ID_NONE)
        return known;
    const std::uint32_t wanted = upper(compression);
    for (const tag& t : extraTags)
        if (fourcc(t.code) == wanted)
            return t.codec;
    return AV_CODEC_ID_NONE;
}
