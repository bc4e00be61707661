// Rows of device-independent bitmaps, in files and in memory, are padded to
// a multiple of four bytes.
#pragma once

#include <cstdint>

constexpr std::int64_t paddedRowBytes(std::int64_t rowBytes) { return (rowBytes + 3) / 4 * 4; }

// The stored row of `width` pixels of `bitCount` bits each.
constexpr std::int64_t bitmapRowBytes(std::int64_t width, std::int64_t bitCount)
{
    return paddedRowBytes((width * bitCount + 7) / 8);
}
