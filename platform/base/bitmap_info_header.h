// The bitmap information header as files and format blocks store it: 40
// bytes, little-endian, fields read and written through the byte-order
// helpers.
//
//   size, width, height, planes (16 bits), bit count (16 bits), compression,
//   image size, x and y resolution, colours used, colours important
#pragma once

#include "byte_order.h"

#include <cstdint>
#include <cstring>

class bitmap_info_header {
public:
    static constexpr int bytes = 40;

    // Zero but for its own size and one plane.
    bitmap_info_header()
    {
        std::memset(raw, 0, sizeof raw);
        writeLE32(raw + 0, bytes);
        writeLE16(raw + 12, 1);
    }
    // The first 40 bytes of a stored header; the caller makes sure they are there.
    static bitmap_info_header read(const unsigned char* stored)
    {
        bitmap_info_header h;
        std::memcpy(h.raw, stored, bytes);
        return h;
    }

    std::int32_t size() const { return readLE32(raw + 0); }
    std::int32_t width() const { return readLE32(raw + 4); }
    std::int32_t height() const { return readLE32(raw + 8); }
    std::int32_t planes() const { return readLE16(raw + 12); }
    std::int32_t bitCount() const { return readLE16(raw + 14); }
    std::int32_t compression() const { return readLE32(raw + 16); }

    void setWidth(std::int32_t width) { writeLE32(raw + 4, width); }
    void setHeight(std::int32_t height) { writeLE32(raw + 8, height); }
    void setBitCount(std::int32_t bitCount) { writeLE16(raw + 14, bitCount); }
    void setCompression(std::int32_t compression) { writeLE32(raw + 16, compression); }
    void setImageBytes(std::int32_t imageBytes) { writeLE32(raw + 20, imageBytes); }
    void setColoursUsed(std::int32_t entries) { writeLE32(raw + 32, entries); }
    void setColoursImportant(std::int32_t entries) { writeLE32(raw + 36, entries); }

    unsigned char raw[bytes];
};
