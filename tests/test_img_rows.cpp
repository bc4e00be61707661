// The row converters: every row length, including those too short for a
// block loop and those ending inside a block, gives the pixel-by-pixel
// result, writes nothing past the row and reads nothing past it (under the
// address sanitizer); those allowed to work in place give the same bytes
// there.
#include "tarvo/image/img_rows.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

namespace {

constexpr unsigned char guard = 0xA5;
constexpr std::size_t guardBytes = 64;  // after the target row

// Tables that give every index a different value in each of them.
struct tables {
    tables()
    {
        for (int k = 0; k < 256; ++k) {
            reversed[k] = static_cast<unsigned char>(255 - k);
            times3[k] = static_cast<unsigned char>(k * 3);
            masked[k] = static_cast<unsigned char>(k ^ 0x5A);
        }
    }
    unsigned char reversed[256], times3[256], masked[256];
};
const tables table;

void lookupReversed(unsigned char* to, const unsigned char* from, std::size_t pixels)
{
    img_rows::lookup(to, from, pixels, table.reversed);
}

void lookupThree(unsigned char* to, const unsigned char* from, std::size_t pixels)
{
    img_rows::lookup3(to, from, pixels, table.times3, table.masked, table.reversed);
}

// Byte `inPixel` of a target pixel from the source pixel at `from`.
unsigned char redFirst(const unsigned char* from, std::size_t inPixel)
{
    return from[inPixel == 0 ? 2 : inPixel == 2 ? 0 : inPixel];
}
unsigned char swapped(const unsigned char* from, std::size_t inPixel) { return from[1 - inPixel]; }
unsigned char reversed(const unsigned char* from, std::size_t) { return table.reversed[from[0]]; }
unsigned char three(const unsigned char* from, std::size_t inPixel)
{
    const unsigned char* const byTarget[] = {table.times3, table.masked, table.reversed};
    return byTarget[inPixel][from[0]];
}

struct rowCase {
    const char* name;
    std::size_t fromPixel, toPixel;
    void (*convert)(unsigned char*, const unsigned char*, std::size_t);
    unsigned char (*expected)(const unsigned char*, std::size_t);
};

std::vector<std::size_t> widths()
{
    std::vector<std::size_t> widths;
    for (std::size_t w = 0; w <= 120; ++w)
        widths.push_back(w);
    for (std::size_t w : {321, 640, 1920})
        widths.push_back(w);
    return widths;
}

std::vector<unsigned char> sourceRow(std::size_t bytes)
{
    std::vector<unsigned char> from(bytes);
    for (std::size_t i = 0; i < from.size(); ++i)
        from[i] = static_cast<unsigned char>(i * 7 + 3);
    return from;
}

class RowCopy : public testing::TestWithParam<rowCase> {};

TEST_P(RowCopy, GivesEveryPixelAndNothingElse)
{
    const rowCase c = GetParam();
    for (std::size_t width : widths()) {
        const std::size_t bytes = width * c.toPixel;
        // The source is exactly one row long, so that a sanitizer sees any read past it.
        std::vector<unsigned char> from = sourceRow(width * c.fromPixel), to(bytes + guardBytes, guard);
        const std::vector<unsigned char> original = from;
        c.convert(to.data(), from.data(), width);
        for (std::size_t i = 0; i < bytes; ++i) {
            const unsigned char expected = c.expected(from.data() + i / c.toPixel * c.fromPixel, i % c.toPixel);
            ASSERT_EQ(to[i], expected) << "width " << width << ", byte " << i;
        }
        for (std::size_t i = bytes; i < to.size(); ++i)
            ASSERT_EQ(to[i], guard) << "width " << width << ": byte " << i << " past the row written";
        ASSERT_EQ(from, original) << "width " << width << ": source changed";
    }
}

// The converters allowed with to == from.
class RowInPlace : public testing::TestWithParam<rowCase> {};

TEST_P(RowInPlace, GivesTheSameBytesAsACopy)
{
    const rowCase c = GetParam();
    for (std::size_t width : widths()) {
        const std::vector<unsigned char> from = sourceRow(width * c.fromPixel);
        std::vector<unsigned char> copied(from.size()), row = from;
        c.convert(copied.data(), from.data(), width);
        c.convert(row.data(), row.data(), width);
        ASSERT_EQ(row, copied) << "width " << width;
    }
}

const rowCase copyRedFirst3{"redFirst3", 3, 3, img_rows::copyRedFirst3, redFirst};
const rowCase copyRedFirst4{"redFirst4", 4, 4, img_rows::copyRedFirst4, redFirst};
const rowCase copyRedFirstDropFourth{"redFirstDropFourth", 4, 3, img_rows::copyRedFirstDropFourth, redFirst};
const rowCase copySwapped2{"swapped2", 2, 2, img_rows::copySwapped2, swapped};
const rowCase lookup{"lookup", 1, 1, lookupReversed, reversed};
const rowCase lookup3{"lookup3", 1, 3, lookupThree, three};

std::string caseName(const testing::TestParamInfo<rowCase>& info) { return info.param.name; }

INSTANTIATE_TEST_SUITE_P(Converters, RowCopy,
                         testing::Values(copyRedFirst3, copyRedFirst4, copyRedFirstDropFourth, copySwapped2, lookup,
                                         lookup3),
                         caseName);
INSTANTIATE_TEST_SUITE_P(Converters, RowInPlace, testing::Values(copyRedFirst4, copySwapped2, lookup), caseName);

} // namespace
