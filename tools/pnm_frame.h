// One frame as a picture file: grey frames as PGM (16-bit ones with the most
// significant byte first, as PNM stores them), colour frames as PPM (a fourth
// byte per pixel is dropped; 2-byte 5-5-5 pixels widened to 8 bits each). Frames are bottom row first, PNM files top row
// first. False, with a message for pixel sizes PNM cannot hold, on failure.
#pragma once

#include <cstdint>
#include <string>

bool writePnm(const std::string& path, std::int32_t width, std::int32_t height, std::int32_t szPixel,
              std::int32_t szLine, const unsigned char* bits, bool rgb555 = false);
