/*
 * Rearranges a frame whose rows already sit at padded strides into bitmap order in place: whole
 * rows swap end for end, then the outer bytes of each pixel swap.
 */
#include "dib_from_frame.h"

#include <algorithm>
#include <utility>

std::size_t dibRowBytes(int width)
{
    // Width 5 gives 15 bytes, which round up to 16.
    return (std::size_t(width) * 3 + 3) / 4 * 4;
}

void turnIntoDib(std::vector<unsigned char>& bitmap, int width, int height)
{
    const std::size_t stride = dibRowBytes(width);
    for (int top = 0, bottom = height - 1; top < bottom; ++top, --bottom)
        std::swap_ranges(bitmap.begin() + top * stride, bitmap.begin() + (top + 1) * stride,
                         bitmap.begin() + bottom * stride);
    for (int row = 0; row < height; ++row) {
        unsigned char* pixel = bitmap.data() + row * stride;
        for (int column = 0; column < width; ++column, pixel += 3)
            std::swap(pixel[0], pixel[2]);
    }
}
