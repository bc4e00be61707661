/*
 * Wraps checked_file so that a failed open, read, move or size check becomes a std::runtime_error
 * naming the owning loader and the path; the readers call read, skip, seekTo and require and never
 * test a return value.
 */
#include "tarvo/imageio/img_io_load_imp.h"

#include <limits>
#include <stdexcept>

img_io_load_imp::img_io_load_imp(const std::string& path, const std::string& owner)
    : file(path), owner(owner), path(path)
{
    if (!file.isOpen())
        throw std::runtime_error(owner + " - can't open " + path);
    // Files above 2^31 - 1 bytes are refused, so size() can narrow the size without loss.
    if (file.size() > std::numeric_limits<std::int32_t>::max())
        throw std::runtime_error(owner + " - file size not supported (" + std::to_string(file.size()) + " bytes) " +
                                 path);
}

void img_io_load_imp::prematureEof() const
{
    throw std::runtime_error(owner + " - got premature eof while reading " + path);
}

void img_io_load_imp::read(void* buffer, std::int64_t count)
{
    if (!file.read(buffer, count))
        prematureEof();
}

void img_io_load_imp::skip(std::int64_t count)
{
    if (!file.skip(count))
        prematureEof();
}

void img_io_load_imp::seekTo(std::int64_t position)
{
    if (!file.seekTo(position))
        prematureEof();
}

void img_io_load_imp::require(std::int64_t count)
{
    if (count < 0 || count > file.remaining())
        prematureEof();
}
