/*
 * Turns the stream's display matrix into a clockwise quarter turn, and applies that turn to packed
 * 3-byte pictures, writing the result bottom row first.
 */
#include "av_upright.h"

#include <cmath>
#include <cstring>
#include <initializer_list>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/display.h>
}

int av_upright_turn(const AVStream& stream)
{
    const std::uint8_t* matrix = av_stream_get_side_data(&stream, AV_PKT_DATA_DISPLAYMATRIX, nullptr);
    if (!matrix)
        return 0;
    // The matrix gives the counter-clockwise angle of its rotation; the
    // picture is shown turned the other way.
    double turn = -std::round(av_display_rotation_get(reinterpret_cast<const std::int32_t*>(matrix)));
    if (std::isnan(turn))
        return 0;
    // Brings the angle into the range of about -0.9 to 359.1 degrees: -90 gives floor(-89.1 / 360)
    // = -1 and so becomes 270, while 360 becomes 0.
    turn -= 360 * std::floor(turn / 360 + 0.9 / 360);
    // An angle not within a degree of a quarter turn gives 0, as 0 itself does.
    for (int degrees : {90, 180, 270})
        if (std::fabs(turn - degrees) < 1.0)
            return degrees;
    return 0;
}

void av_turn_picture(const std::uint8_t* from, std::int32_t width, std::int32_t height, int degrees, std::uint8_t* to)
{
    const bool sideways = degrees == 90 || degrees == 270;
    const std::int32_t outWidth = sideways ? height : width, outHeight = sideways ? width : height;
    const std::size_t inLine = static_cast<std::size_t>(width) * 3;
    for (std::int32_t y = 0; y < outHeight; ++y) {
        // Row y from the top is stored last-but-y.
        std::uint8_t* row = to + static_cast<std::size_t>(outHeight - 1 - y) * static_cast<std::size_t>(outWidth) * 3;
        for (std::int32_t x = 0; x < outWidth; ++x) {
            std::int32_t sx, sy;
            // Each output pixel is read from the source. At 90 degrees, output column x reads
            // source row height - 1 - x, so the top-left output pixel of a 2-wide, 3-high picture
            // is the source's bottom-left pixel, (0, 2).
            if (degrees == 90) {
                sx = y;
                sy = height - 1 - x;
            } else if (degrees == 270) {
                sx = width - 1 - y;
                sy = x;
            } else {
                sx = width - 1 - x;
                sy = height - 1 - y;
            }
            std::memcpy(row + static_cast<std::size_t>(x) * 3, from + static_cast<std::size_t>(sy) * inLine + static_cast<std::size_t>(sx) * 3, 3);
        }
    }
}
