#include "platform/avi_codec_tags.h"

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

DWORD upper(DWORD code)
{
    DWORD result = 0;
    for (int i = 0; i < 4; ++i)
        result |= DWORD(std::toupper(static_cast<unsigned char>(code >> (8 * i)))) << (8 * i);
    return result;
}

} // namespace

AVCodecID avi_codec_for(DWORD compression)
{
    if (compression == BI_RLE8 || compression == BI_RLE4)
        return AV_CODEC_ID_MSRLE;
    // The tables the AVI demuxer of libavformat reads codes with: RIFF, then
    // QuickTime (exact code first, then upper case, in each).
    const AVCodecTag* const tables[] = {avformat_get_riff_video_tags(), avformat_get_mov_video_tags(), nullptr};
    const AVCodecID known = av_codec_get_id(tables, compression);
    if (known != AV_CODEC_ID_NONE)
        return known;
    const DWORD wanted = upper(compression);
    for (const tag& t : extraTags)
        if (mmioFOURCC(t.code[0], t.code[1], t.code[2], t.code[3]) == wanted)
            return t.codec;
    return AV_CODEC_ID_NONE;
}
