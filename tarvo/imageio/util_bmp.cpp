/*
 * Fills and validates the bitmap records: the file header locates the pixel data, the information
 * header describes the pixels and the information block adds the palette or the 16-bit masks.
 * util_bmp_BI::init returns the size of the information block that util_bmp_BFH::set takes, and
 * infoSize derives that size back from bfOffBits when reading.
 */
#include "tarvo/imageio/util_bmp.h"

#include "byte_order.h"
#include "row_padding.h"

#include <cstring>
#include <stdexcept>

util_bmp_BFH::util_bmp_BFH()
{
    std::memset(raw, 0, sizeof raw);
    raw[0] = 'B';
    raw[1] = 'M';
}

void util_bmp_BFH::check() const
{
    // 'B' then 'M' read little-endian is 0x4D42.
    if (readLE16(raw) != 0x4D42)
        throw std::runtime_error("util_bmp_BFH::check - unsupported format");
}

std::int32_t util_bmp_BFH::infoSize() const
{
    // bfOffBits at offset 10; 64-bit arithmetic keeps a hostile offset from overflowing.
    const std::int64_t offBits = readLE32(raw + 10);
    const std::int64_t info = offBits - bytes;
    // Example: bfOffBits 54 gives 40, a block without palette; 1078 gives 1064, the header and 256
    // entries.
    return info < INT32_MIN ? INT32_MIN : static_cast<std::int32_t>(info);
}

std::int32_t util_bmp_BFH::set(std::int32_t infoSize, std::int32_t pixelDataSize)
{
    writeLE32(raw + 2, bytes + infoSize + pixelDataSize);  // bfSize
    // Example: an 8-bit file with a 1064-byte block gets bfOffBits 1078.
    writeLE32(raw + 10, bytes + infoSize);                 // bfOffBits
    return bytes;
}

std::int64_t util_bmp_BIH::paddedImageBytes(std::int32_t bitCount, std::int32_t width, std::int32_t height)
{
    // Example: width 3 at 24 bits is 9 bytes padded to 12, so height 2 gives 24.
    return bitmapRowBytes(width, bitCount) * height;
}

void util_bmp_BIH::check() const
{
    const std::int32_t bits = bitCount();
    if (size() != bytes || planes() != 1 || (bits != 8 && bits != 16 && bits != 24 && bits != 32))
        throw std::runtime_error("util_bmp_BIH::check - unsupported format");
}

void util_bmp_BIH::set(std::int32_t bitCount, std::int32_t width, std::int32_t height, std::int32_t paletteEntries)
{
    setWidth(width);
    setHeight(height);
    setBitCount(bitCount);
    // Compression 3 marks the three masks that follow the header as bit fields.
    setCompression(bitCount == 16 ? 3 : 0);  // bit fields for 16 bits
    // Image size with the rows padded to four bytes, as they are stored:
    // readers compare it with the file's length and refuse files where it is short.
    setImageBytes(static_cast<std::int32_t>(paddedImageBytes(bitCount, width, height)));
    setColoursUsed(paletteEntries);
    setColoursImportant(0);
}

util_bmp_BI::util_bmp_BI(std::int32_t paletteEntries) : paletteSize(paletteEntries)
{
    std::memset(paletteArea, 0, sizeof paletteArea);
}

void util_bmp_BI::check() const
{
    header.check();
    // Unsigned, so a negative count fails too; compared as a count, since
    // count * 4 wraps for counts near 2^30.
    if (static_cast<std::uint32_t>(paletteSize) > static_cast<std::uint32_t>(maxPaletteEntries))
        throw std::runtime_error("util_bmp_BI::check - unsupported format");
}

void util_bmp_BI::defaultPaletteSize()
{
    switch (header.bitCount()) {
    case 8: paletteSize = 256; break;
    case 16: paletteSize = 3; break;
    case 24:
    case 32: paletteSize = 0; break;
    // Other bit counts leave paletteSize as it was.
    default: break;
    }
}

std::int32_t util_bmp_BI::init(std::int32_t bitCount, std::int32_t width, std::int32_t height,
                               const unsigned char* palette, std::int32_t entries)
{
    if (!palette) {
        switch (bitCount) {
        case 8:
            for (int i = 0; i < 256; ++i) {
                unsigned char* e = paletteArea + 4 * i;
                e[0] = e[1] = e[2] = static_cast<unsigned char>(i);
                e[3] = 0;
            }
            paletteSize = 256;
            break;
        case 16:  // red, green and blue masks
            writeLE32(paletteArea + 0, 0x3FFF);
            writeLE32(paletteArea + 4, 0x4000);
            writeLE32(paletteArea + 8, 0x8000);
            paletteSize = 3;
            break;
        case 24:
        case 32: paletteSize = 0; break;
        default: throw std::runtime_error("util_bmp_BI::init - illegal count of bits per pixel");
        }
    } else {
        if (static_cast<std::uint32_t>(entries) > static_cast<std::uint32_t>(maxPaletteEntries))
            throw std::runtime_error("util_bmp_BI::init - illegal palette size");
        // Entries are 4 bytes each (blue, green, red, reserved); 0 entries copy nothing.
        std::memcpy(paletteArea, palette, static_cast<std::size_t>(entries) * 4);
        paletteSize = entries;
    }
    header.set(bitCount, width, height, paletteSize);
    // Example: the 8-bit grey ramp gives 40 + 1024 = 1064 bytes; 24 bits give 40.
    return util_bmp_BIH::bytes + 4 * paletteSize;
}

void util_bmp_BI::greyLevels(unsigned char table[256]) const
{
    for (std::int32_t i = 0; i < paletteSize && i < maxPaletteEntries; ++i) {
        const unsigned char* e = paletteArea + 4 * i;
        // (2 * sum + 3) / 6 is sum / 3 rounded half up: 10, 11 and 11 sum to 32 and give 67 / 6 =
        // 11; table entries past paletteSize are left as they were.
        table[i] = static_cast<unsigned char>((2 * (e[0] + e[1] + e[2]) + 3) / 6);
    }
}
