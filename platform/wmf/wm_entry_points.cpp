#include "wm_entry_points.h"

#include <algorithm>

namespace {

// Pictures a WMV2 decoder keeps buffers for: the one it decodes and the two before it.
constexpr int pictureBuffers = 3;

// The codec data's first 32 bits: rate (5), bit rate (11), mspel, loop
// filter, abt, j-type, top-left mv, per-macroblock tables (a bit each), slices (3).
bool wmv2LoopFilter(const unsigned char* codecData, std::size_t codecBytes)
{
    return codecBytes >= 4 && (codecData[2] & 0x40) != 0;
}

// Whether a P frame of this size could skip every macroblock, which the
// decoder drops before giving it a buffer: its header (type, quantizer,
// skip map type) and one bit a macroblock row or column, with some bytes to
// spare for whatever an encoder appends.
bool mayTakeNoBuffer(const wm_coded_frame& f, std::int32_t width, std::int32_t height)
{
    const std::int64_t rows = (static_cast<std::int64_t>(height) + 15) / 16;
    const std::int64_t columns = (static_cast<std::int64_t>(width) + 15) / 16;
    const std::int64_t skippedBits = 1 + 5 + 2 + std::max(rows, columns);
    return static_cast<std::int64_t>(f.size) * 8 < skippedBits + 32;
}

// Where a fresh decoder starts for intra key frame `key` to filter it as in
// order: where its buffer was used three pictures back, by a P picture whose
// macroblock types it then holds. A frame that may take no buffer is not
// counted, so the picture that used the buffer is somewhere after the start;
// an intra picture there holds what the picture three before it left in its
// buffer, so the start moves back three more. Before the first frame the
// buffer was new, as a fresh decoder's is.
std::int64_t filteredKeyStart(const std::vector<wm_coded_frame>& frames, std::int64_t key, std::int32_t width,
                              std::int32_t height)
{
    int counted = 0, needed = pictureBuffers;
    for (std::int64_t at = key - 1; at > 0; --at) {
        const wm_coded_frame& f = frames[static_cast<std::size_t>(at)];
        if (!f.key && mayTakeNoBuffer(f, width, height))
            continue;
        ++counted;
        if (f.key)
            needed = counted + pictureBuffers;
        else if (counted >= needed)
            return at;
    }
    return 0;
}

} // namespace

bool wmCarriesStateAcrossKeys(AVCodecID codec, const unsigned char* codecData, std::size_t codecBytes)
{
    return codec == AV_CODEC_ID_WMV2 && wmv2LoopFilter(codecData, codecBytes);
}

std::vector<wm_entry_point> wmEntryPoints(AVCodecID codec, const unsigned char* codecData, std::size_t codecBytes,
                                          std::int32_t width, std::int32_t height,
                                          const std::vector<wm_coded_frame>& frames)
{
    const bool filtered = wmCarriesStateAcrossKeys(codec, codecData, codecBytes);
    std::vector<wm_entry_point> entries;
    for (std::size_t q = 0; q < frames.size(); ++q) {
        if (q != 0 && !frames[q].key)
            continue;
        const std::int64_t key = static_cast<std::int64_t>(q);
        entries.push_back({key, filtered ? filteredKeyStart(frames, key, width, height) : key});
    }
    return entries;
}
