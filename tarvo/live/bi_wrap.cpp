/*
 * Fills a bitmap information header and its colour entries for a capture driver, from a size and a
 * bit count.
 */
#include "tarvo/live/bi_wrap.h"

#include "byte_order.h"

#include <cstring>
#include <stdexcept>

BiWrap::BiWrap(std::int32_t width, std::int32_t height, std::int32_t bitCount)
{
    if (bitCount != 8 && bitCount != 16 && bitCount != 24 && bitCount != 32)
        throw std::runtime_error("BiWrap::BiWrap - illegal bpp!");
    // Zeroes every header field not set below and all colour entries, which 24 and 32 bits leave
    // empty.
    std::memset(this, 0, sizeof *this);
    header.biSize = 40;
    header.biWidth = width;
    header.biHeight = height;
    header.biPlanes = 1;
    header.biBitCount = static_cast<WORD>(bitCount);
    header.biCompression = bitCount == 16 ? BI_BITFIELDS : BI_RGB;
    // Computed in 64 bits before narrowing: 640 x 480 at 24 bits gives 921600.
    header.biSizeImage = static_cast<DWORD>(static_cast<std::int64_t>(width) * height * bitCount / 8);
    if (bitCount == 8) {
        header.biClrUsed = 256;
        for (std::int32_t i = 0; i < 256; ++i)
            writeLE32(colours + 4 * i, i | i << 8 | i << 16);
    } else if (bitCount == 16) {
        header.biClrUsed = 3;
        writeLE32(colours + 0, 0x00003FFF);
        writeLE32(colours + 4, 0x00004000);
        writeLE32(colours + 8, 0x00008000);
    }
}
