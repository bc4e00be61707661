/*
 * Rearranges the pixel bytes of a whole image in place: byte-order flips, a vertical flip and
 * palette expansion. The byte-order flips and palette forms apply img_rows' row converters row by
 * row at the szLine() stride, reading and writing the same rows. Each entry point gets its buffer
 * through bits(), so an image that shares its buffer first gets a copy of its own, and the other
 * sharers keep the old bytes.
 */
#include "tarvo/image/img_util.h"

#include "tarvo/image/img_rows.h"

#include <cstring>
#include <stdexcept>
#include <vector>

namespace img_util {

namespace {

// Runs a row converter that may work in place over every row.
template <class Convert>
void eachRowInPlace(const img_fmt& f, unsigned char* bits, Convert convert)
{
    const std::size_t pixels = static_cast<std::size_t>(f.width());
    for (std::int32_t y = 0; y < f.height(); ++y) {
        // Rows sit szLine() bytes apart; the converter touches only width() pixels of each.
        unsigned char* line = bits + static_cast<std::ptrdiff_t>(y) * f.szLine();
        convert(line, line, pixels);
    }
}

// The three-byte exchange reads past the pixel it writes, so each row goes
// through a copy of itself.
void swapRedBlue3(const img_fmt& f, unsigned char* bits)
{
    // One scratch row, reused for every row, so copyRedFirst3 never reads bytes it has already
    // rewritten.
    std::vector<unsigned char> row(static_cast<std::size_t>(f.szLine()));
    for (std::int32_t y = 0; y < f.height(); ++y) {
        unsigned char* line = bits + static_cast<std::ptrdiff_t>(y) * f.szLine();
        std::memcpy(row.data(), line, row.size());
        img_rows::copyRedFirst3(line, row.data(), static_cast<std::size_t>(f.width()));
    }
}

} // namespace

void flipEndian(img_wrap& image)
{
    // Only sizes 1 to 4 are handled; a 1-byte pixel has nothing to swap, and sizes 6 and 8 throw.
    switch (image.fmt().szPixel()) {
    case 1: return;
    case 2: flipEndian2(image); return;
    case 3: flipEndian3(image); return;
    case 4: flipEndian4(image); return;
    default: throw std::runtime_error("img_util::flipEndian -- unknown image format");
    }
}

void flipEndian2(img_wrap& image) { eachRowInPlace(image.fmt(), image.bits(), img_rows::copySwapped2); }
void flipEndian3(img_wrap& image) { swapRedBlue3(image.fmt(), image.bits()); }
void flipEndian3(const img_fmt& format, unsigned char* bits) { swapRedBlue3(format, bits); }
void flipEndian4(img_wrap& image) { eachRowInPlace(image.fmt(), image.bits(), img_rows::copyRedFirst4); }

void flipVertical(img_wrap& image)
{
    const img_fmt& f = image.fmt();
    const std::size_t line = static_cast<std::size_t>(f.szLine());
    std::vector<unsigned char> temp(line);
    unsigned char* bits = image.bits();
    // Pairs row i with its mirror; for height 5, rows 0 and 4 swap, then 1 and 3, and row 2 stays.
    // Heights 0 and 1 do nothing.
    for (std::int32_t i = 0; i < f.height() / 2; ++i) {
        unsigned char* a = bits + static_cast<std::size_t>(i) * line;
        unsigned char* b = bits + static_cast<std::size_t>(f.height() - 1 - i) * line;
        std::memcpy(temp.data(), a, line);
        std::memcpy(a, b, line);
        std::memcpy(b, temp.data(), line);
    }
}

void depaletise(img_wrap& image, const unsigned char table[256])
{
    if (image.fmt().szPixel() != 1)
        throw std::runtime_error("img_util::depaletise - unexpected image format");
    // The whole buffer as one row: padding bytes are mapped as well.
    unsigned char* p = image.bits();
    img_rows::lookup(p, p, static_cast<std::size_t>(image.fmt().szImage()), table);
}

// Index rows are read width() bytes apart, target rows written szLine() apart; third[k] becomes
// byte 0 of each pixel and first[k] byte 2.
void depaletise(const unsigned char* indices, const unsigned char first[256], const unsigned char second[256],
                const unsigned char third[256], int /*count*/, img_wrap& target)
{
    const img_fmt& f = target.fmt();
    if (f.szPixel() != 3)
        throw std::runtime_error("img_util::depaletise - unexpected image format");
    unsigned char* bits = target.bits();
    for (std::int32_t r = 0; r < f.height(); ++r)
        img_rows::lookup3(bits + static_cast<std::ptrdiff_t>(r) * f.szLine(),
                          indices + static_cast<std::ptrdiff_t>(r) * f.width(), static_cast<std::size_t>(f.width()),
                          third, second, first);
}

} // namespace img_util
