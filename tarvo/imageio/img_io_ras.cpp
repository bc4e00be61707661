/*
 * Reads Sun raster images through img_io_load_rasMany: the constructor validates the first header
 * and colour map, then derives the delivered format and the byte size of one stored image. Each
 * call reads one image's pixels row by row and converts them in the same pass. Positions assume
 * every image has that same size, so seek and the skipping of later headers both count in whole
 * records. The writer converts, reorders and flips a copy of the image before it writes the header
 * and pixels.
 */
#include "tarvo/imageio/img_io_ras.h"

#include "byte_order.h"
#include "tarvo/image/img_convert.h"
#include "tarvo/image/img_util.h"
#include "tarvo/image/img_rows.h"
#include "tarvo/imageio/img_io_rows.h"
#include "tarvo/imageio/util_ras_hdr.h"
#include "tarvo/source/text_failure.h"

#include <cstring>
#include <stdexcept>
#include <string>

namespace {

const char* const place = "img_io_load_ras";

} // namespace

img_io_load_rasMany::img_io_load_rasMany(const char* name)
    : file(name, place), mapLength(0), greyMap(false), redFirst(false), fileDepth(0), firstPending(true),
      recordSize(0), length(0)
{
    util_ras_hdr header;
    file.read(header.raw, util_ras_hdr::bytes);
    header.check();

    std::int32_t szPixel = header.depth() / 8;
    if (header.hasMap()) {
        unsigned char map[util_ras_hdr::mapBytes];
        file.read(map, sizeof map);
        std::memcpy(red, map, 256);
        std::memcpy(green, map + 256, 256);
        std::memcpy(blue, map + 512, 256);
        // A map whose three tables are equal is a grey map: pixels stay one byte and are looked up
        // in one table, while any other map turns them into 3-byte colour.
        greyMap = std::memcmp(red, green, 256) == 0 && std::memcmp(green, blue, 256) == 0;
        mapLength = util_ras_hdr::mapBytes;
        if (!greyMap)
            szPixel = 3;
    }
    img_check_size(place, header.width(), header.height(), szPixel);
    format_ = img_fmt(header.width(), header.height(), szPixel, 0);
    redFirst = header.rasterType() == util_ras_hdr::typeRgb;
    fileDepth = header.depth();
    length = header.length();
    // Example: 640 x 480 at depth 8 with a map gives 32 + 768 + 307200 = 308000 bytes.
    recordSize = util_ras_hdr::bytes + std::int64_t(mapLength) + length;
}

std::int32_t img_io_load_rasMany::size() const
{
    return static_cast<std::int32_t>(file.size() / recordSize);
}

void img_io_load_rasMany::seek(std::int32_t index)
{
    if (index < 0)
        throw std::runtime_error("img_io_load_rasMany::seek - negative image index " + std::to_string(index));
    // Clearing firstPending makes the next read skip the header and map found at the start of the
    // record.
    firstPending = false;
    file.seekTo(index * recordSize);
}

void img_io_load_rasMany::operator()(img_wrap& target)
{
    if (firstPending) {
        firstPending = false;
    } else {
        unsigned char skipped[util_ras_hdr::bytes + util_ras_hdr::mapBytes];  // header and map, unread
        file.read(skipped, util_ras_hdr::bytes + mapLength);
    }
    const std::int32_t szPixel = format_.szPixel();
    if (szPixel == 6 || szPixel == 8)
        throwText("img_io_load_ras::operator() - illegal szPixel()");
    // Refuses a truncated image before the target is reformatted.
    file.require(length);

    target.reformat(format_);
    unsigned char* bits = target.bitsToOverwrite();
    const std::int32_t width = format_.width();
    const std::int64_t line = format_.szLine();
    // Width times stored bytes per pixel, so a colour-mapped file row is width bytes although each
    // delivered pixel has three; the even width keeps rows free of padding.
    const std::int64_t fileLine = std::int64_t(width) * (fileDepth / 8);
    const std::int32_t bottom = format_.height() - 1;
    // The file's top row becomes the buffer's last.
    img_io_rows::read(file, format_.height(), fileLine, fileLine, [&](std::int32_t row, const unsigned char* src) {
        unsigned char* dst = bits + (bottom - row) * line;
        if (mapLength != 0 && greyMap) {
            img_rows::lookup(dst, src, std::size_t(width), green);
        } else if (mapLength != 0) {
            img_rows::lookup3(dst, src, std::size_t(width), red, green, blue);
        } else if (szPixel == 2 && hostIsBigEndian()) {
            img_rows::copySwapped2(dst, src, std::size_t(width));
        } else if (szPixel == 3 && !redFirst) {
            img_rows::copyRedFirst3(dst, src, std::size_t(width));
        } else if (szPixel == 4 && !redFirst) {
            img_rows::copyRedFirst4(dst, src, std::size_t(width));
        } else {
            std::memcpy(dst, src, std::size_t(fileLine));
        }
    });
}

void img_io_load_ras::operator()(const char* name, img_wrap& target)
{
    img_io_load_rasMany reader(name);
    reader(target);
}

void img_io_save_ras::operator()(const img_wrap& image)
{
    if (!image.rawBits())
        throw std::runtime_error("img_io_save_ras::operator() - image without pixels");
    const std::int32_t s = image.fmt().szPixel();
    const std::int32_t t = s == 2 ? 3 : s;
    // A pixel size the file keeps is copied byte for byte: converting a 4-byte
    // image float to float would change the bytes of signalling-NaN patterns.
    img_wrap out(img_fmt(image.fmt(), t, 0));
    // Pixel sizes above 4 keep t == s and fail in init() before anything is written.
    if (t == s)
        out = image;
    else
        img_convert(image, out);

    util_ras_hdr header;
    header.init(t * 8, out.fmt().width(), out.fmt().height());
    write(header.raw, util_ras_hdr::bytes);
    if (t == 3 || t == 4)
        img_util::flipEndian(out);  // red first back to blue first
    img_util::flipVertical(out);    // top row first in the file
    write(out.rawBits(), out.fmt().szImage());
}
