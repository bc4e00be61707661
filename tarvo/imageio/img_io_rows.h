// Row-wise reading shared by the still-image readers.
//
// A reader hands each file row to a small function that puts it into the
// image: reversing the row order, dropping padding, exchanging channels or
// expanding a palette in the same pass (the converters are img_rows'). Rows are read a chunk of some
// hundred kilobytes at a time, so there are few reads, and each row is
// converted while it is still in the cache.
#pragma once

#include "tarvo/imageio/img_io_load_imp.h"

#include <algorithm>
#include <cstdint>
#include <memory>

namespace img_io_rows {

constexpr std::int64_t chunkBytes = 256 * 1024;

// Reads `rows` rows that start `fileLine` bytes apart, of which the first
// `rowBytes` carry pixels (the rest is padding; the last row's padding may be
// missing from the file), and calls take(row index from the file's start, row
// bytes) for each, in file order.
template <class Take>
void read(img_io_load_imp& file, std::int32_t rows, std::int64_t rowBytes, std::int64_t fileLine, Take take)
{
    if (rows <= 0 || rowBytes <= 0)
        return;
    const std::int64_t chunkRows = std::max<std::int64_t>(1, std::min<std::int64_t>(rows, chunkBytes / fileLine));
    // Uncleared: every byte used is read first.
    const std::unique_ptr<unsigned char[]> chunk(new unsigned char[static_cast<std::size_t>(chunkRows * fileLine)]);
    for (std::int32_t first = 0; first < rows;) {
        const std::int32_t count = static_cast<std::int32_t>(std::min<std::int64_t>(chunkRows, rows - first));
        const bool last = first + count == rows;
        file.read(chunk.get(), (count - 1) * fileLine + (last ? rowBytes : fileLine));
        for (std::int32_t k = 0; k < count; ++k)
            take(first + k, chunk.get() + k * fileLine);
        first += count;
    }
}

} // namespace img_io_rows
