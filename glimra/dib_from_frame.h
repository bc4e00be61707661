// The painter's frame (rows top first, 3-byte pixels red first, rows packed)
// as a device-independent bitmap: rows bottom first, pixels blue first, each
// row padded to a multiple of 4 bytes.
#pragma once

#include <cstddef>
#include <vector>

// Bytes per bitmap row of `width` 3-byte pixels.
std::size_t dibRowBytes(int width);

// Reverses the rows of `bitmap` (height rows of dibRowBytes(width) bytes,
// filled top row first) and exchanges the first and third byte of every pixel.
void turnIntoDib(std::vector<unsigned char>& bitmap, int width, int height);
