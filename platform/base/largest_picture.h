#pragma once

#include <cstdint>

// The largest picture the video layers decode: 8192 x 4320 pixels, a
// full-aperture 8K frame. A file that declares more is refused before any
// memory is sought for it, so that a few damaged header bytes cannot make a
// reader ask for gigabytes.
constexpr std::int64_t largestPicturePixels = 8192LL * 4320LL;

inline bool withinLargestPicture(std::int64_t width, std::int64_t height)
{
    return width >= 0 && height >= 0 && width <= largestPicturePixels && height <= largestPicturePixels &&
           width * height <= largestPicturePixels;
}
