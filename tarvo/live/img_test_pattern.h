// The checkerboard of the test-pattern source: one operation for
// img_access_dispatch1, written once for every pixel kind.
//
// A row (column) counter runs from 1; each time it reaches a multiple of the
// square size the row (column) phase flips, so the first band is one pixel
// narrower than the others. Where both phases agree the pixel gets the first
// grey level, elsewhere the second, each through the integer write of the
// pixel's kind.
#pragma once

#include "tarvo/image/img_access.h"
#include "tarvo/image/img_pixel.h"
#include "tarvo/image/img_wrap.h"

#include <cstdint>

struct img_test_pattern {
    static constexpr std::int32_t levels[2] = {255, 204};

    explicit img_test_pattern(std::int32_t squareSize) : squareSize(squareSize) {}

    template <class Kind>
    int apply(img_wrap& image)
    {
        const img_access_rows<unsigned char> rows(image.bits(), image.fmt());
        const std::int32_t width = image.fmt().width();
        std::int32_t rowCount = 0;
        int rowPhase = 0;
        for (std::int32_t y = 0; y < rows.rows(); ++y) {
            if (++rowCount % squareSize == 0)
                rowPhase ^= 1;
            unsigned char* pixel = rows.row(y);
            std::int32_t columnCount = 0;
            int columnPhase = 0;
            for (std::int32_t x = 0; x < width; ++x, pixel += Kind::size) {
                if (++columnCount % squareSize == 0)
                    columnPhase ^= 1;
                pix_write_int(Kind(), pixel, levels[columnPhase ^ rowPhase]);
            }
        }
        return 0;
    }

    std::int32_t squareSize;
};
