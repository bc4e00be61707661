// The picture format a capture driver is asked for: a bitmap information
// header followed by room for 256 colour entries (1064 bytes in all).
//
//   8 bits   BI_RGB, 256 grey entries (entry i: blue, green, red i, then 0)
//   16 bits  BI_BITFIELDS, the red, green and blue masks 0x3FFF, 0x4000, 0x8000
//   24, 32   BI_RGB, no entries
// The image size counts unpadded rows; any other bit count is refused.
#pragma once

#include <vfw.h>

#include <cstdint>

class BiWrap {
public:
    BiWrap(std::int32_t width, std::int32_t height, std::int32_t bitCount);

    // The block handed to the driver: the header and the used colour entries.
    const void* block() const { return &header; }
    DWORD blockBytes() const { return 40 + 4 * header.biClrUsed; }

    BITMAPINFOHEADER header;
    unsigned char colours[256 * 4];
};

static_assert(sizeof(BiWrap) == 1064, "a header and 256 colour entries");
