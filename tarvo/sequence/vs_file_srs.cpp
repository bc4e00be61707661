/*
 * Reads back-to-back Sun raster images through one img_io_load_rasMany, whose format and image
 * count are taken once at construction.
 */
#include "tarvo/sequence/vs_file_srs.h"

#include "tarvo/imageio/img_io_ras.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

vs_file_srs::vs_file_srs(const vs_file_args& args)
    : reader(new img_io_load_rasMany(args.name)), frameFormat(reader->format()), name(args.name),
      frameCount(reader->size())
{
    if (frameCount <= 0)
        throw std::runtime_error("vs_file_srs (" + name + ") - file is shorter than one image");
}

vs_file_srs::~vs_file_srs() = default;

std::int32_t vs_file_srs::timestamp() const
{
    // Computed in 64 bits and then clamped. For example, position 20,000,000 gives 2,500,000,000
    // ms, which becomes 2,147,483,647.
    const std::int64_t ms = std::int64_t(cur) * msPerFrame;
    return static_cast<std::int32_t>(std::min<std::int64_t>(ms, std::numeric_limits<std::int32_t>::max()));
}

void vs_file_srs::getFrame(img_wrap& image)
{
    // Seeks before every read, so positions can be read in any order.
    reader->seek(cur);
    (*reader)(image);
}
