/*
 * Turns one bottom-up frame buffer into a binary PNM file, flipping the rows and repacking each
 * row into a buffer sized for the output. 1-byte grey becomes P5 with maxval 255 and 2-byte grey
 * becomes P5 with maxval 65535. Colour becomes P6 at three bytes a pixel.
 */
#include "pnm_frame.h"

#include <algorithm>
#include <fstream>
#include <iostream>
#include <vector>

bool writePnm(const std::string& path, std::int32_t width, std::int32_t height, std::int32_t szPixel,
              std::int32_t szLine, const unsigned char* bits, bool rgb555)
{
    const bool colour = szPixel >= 3 || (rgb555 && szPixel == 2);
    // The size is checked before the file is opened, so an unsupported size leaves no file behind.
    if (szPixel != 1 && szPixel != 2 && szPixel != 3 && szPixel != 4) {
        std::cerr << "tarvo: no picture file for " << szPixel << "-byte pixels\n";
        return false;
    }
    std::ofstream out(path, std::ios::binary);
    out << (colour ? "P6\n" : "P5\n") << width << " " << height << "\n" << (szPixel == 2 && !colour ? 65535 : 255) << "\n";
    std::vector<unsigned char> row(static_cast<std::size_t>(width) * (colour ? 3 : szPixel));
    // Rows lie szLine bytes apart, which may be more than width times szPixel.
    for (std::int32_t y = height - 1; y >= 0; --y) {
        const unsigned char* in = bits + static_cast<std::size_t>(y) * szLine;
        for (std::int32_t x = 0; x < width; ++x) {
            const unsigned char* p = in + static_cast<std::size_t>(x) * szPixel;
            // In the frame the low byte comes first. 5-5-5 pixels are read that way, and 16-bit
            // grey is swapped so that PNM gets the high byte first.
            if (colour && szPixel == 2) {
                // 5 bits each of red, green and blue, least significant byte first; the top bits repeat below.
                const unsigned v = p[0] | p[1] << 8;
                for (int c = 0; c < 3; ++c) {
                    // Red is bits 10-14, green 5-9 and blue 0-4. A value of 31 widens to 248|7 =
                    // 255, and 16 widens to 128|4 = 132.
                    const unsigned five = (v >> (10 - 5 * c)) & 31;
                    row[3 * static_cast<std::size_t>(x) + c] = static_cast<unsigned char>(five << 3 | five >> 2);
                }
            } else if (colour)
                std::copy(p, p + 3, &row[3 * static_cast<std::size_t>(x)]);
            else if (szPixel == 2)
                row[2 * x] = p[1], row[2 * x + 1] = p[0];
            else
                row[x] = p[0];
        }
        out.write(reinterpret_cast<const char*>(row.data()), static_cast<std::streamsize>(row.size()));
    }
    return static_cast<bool>(out);
}

