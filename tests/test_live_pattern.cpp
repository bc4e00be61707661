// The test-pattern source: the checkerboard in every pixel kind, reached
// through the registry as the library's own code would.
#include "failure_text.h"

#include "tarvo/image/img_pixel.h"
#include "tarvo/live/vs_grab_test.h"
#include "tarvo/source/ms_day_utc.h"
#include "tarvo/source/registry.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

std::unique_ptr<vs_grab> testPattern(const img_fmt& format)
{
    const vs_grab_args args{&format, 0, 0};
    return std::unique_ptr<vs_grab>(util::registry::create<vs_grab>("test", args));
}

img_wrap frameOf(vs_base& source)
{
    img_wrap image;
    source.getFrame(image);
    return image;
}

// The grey level the board shows at buffer row y, column x with squares of n:
// a band index counts the multiples of n reached by the 1-based counter.
std::int32_t expectedLevel(std::int32_t y, std::int32_t x, std::int32_t n)
{
    const bool rowOdd = ((y + 1) / n) % 2 == 1;
    const bool columnOdd = ((x + 1) / n) % 2 == 1;
    return rowOdd == columnOdd ? 255 : 204;
}

// The first byte of every buffer row (column 0) of a one-byte image, or of row 0's pixels.
std::vector<int> column0(const img_wrap& image)
{
    std::vector<int> v;
    for (std::int32_t y = 0; y < image.fmt().height(); ++y)
        v.push_back(image.rawBits()[y * image.fmt().szLine()]);
    return v;
}

std::vector<int> levels(int value, std::size_t count) { return std::vector<int>(count, value); }

std::vector<int> joined(std::initializer_list<std::vector<int>> parts)
{
    std::vector<int> v;
    for (const auto& p : parts)
        v.insert(v.end(), p.begin(), p.end());
    return v;
}

} // namespace

TEST(TestPattern, BandsChangeAtMultiplesOfFifty)
{
    const img_wrap image = frameOf(*testPattern(img_fmt(100, 100, 1, 0)));
    const std::vector<int> bands = joined({levels(255, 49), levels(204, 50), levels(255, 1)});
    EXPECT_EQ(column0(image), bands);
    const std::vector<int> row0(image.rawBits(), image.rawBits() + 100);
    EXPECT_EQ(row0, bands);
    // Second band of rows: the columns are inverted.
    const unsigned char* row49 = image.rawBits() + 49 * 100;
    EXPECT_EQ(std::vector<int>(row49, row49 + 100), joined({levels(204, 49), levels(255, 50), levels(204, 1)}));
}

TEST(TestPattern, SmallerThanOneBandIsUniformlyWhite)
{
    const img_wrap image = frameOf(*testPattern(img_fmt(10, 10, 1, 0)));
    EXPECT_EQ(std::vector<int>(image.rawBits(), image.rawBits() + 100), levels(255, 100));
}

// Every pixel kind: each pixel holds the grey level through its kind's integer write.
struct kind_case {
    const char* name;
    std::int32_t szPixel, pixelType;
    // The bytes the kind stores for the level 255 and 204.
    std::string white, grey;
};

template <class Kind>
std::string stored(std::int32_t level)
{
    unsigned char pixel[Kind::size];
    pix_write_int(Kind(), pixel, level);
    return std::string(reinterpret_cast<const char*>(pixel), Kind::size);
}

template <class Value, int Channels>
std::string bytesOf(Value v)
{
    std::string s;
    for (int c = 0; c < Channels; ++c)
        s.append(reinterpret_cast<const char*>(&v), sizeof v);
    return s;
}

class TestPatternKinds : public ::testing::TestWithParam<kind_case> {};

TEST_P(TestPatternKinds, EveryPixelHoldsTheLevelOfItsSquare)
{
    const kind_case& c = GetParam();
    // Wider and taller than two squares, with a width that is no multiple of 4.
    const std::int32_t width = 123, height = 107;
    const img_wrap image = frameOf(*testPattern(img_fmt(width, height, c.szPixel, c.pixelType)));
    ASSERT_EQ(image.fmt().szPixel(), c.szPixel);
    std::int32_t wrong = 0;
    for (std::int32_t y = 0; y < height; ++y)
        for (std::int32_t x = 0; x < width; ++x) {
            const std::string pixel(reinterpret_cast<const char*>(image.rawBits()) + y * image.fmt().szLine() +
                                        x * c.szPixel,
                                    static_cast<std::size_t>(c.szPixel));
            if (pixel != (expectedLevel(y, x, 50) == 255 ? c.white : c.grey) && wrong++ < 3)
                ADD_FAILURE() << c.name << " pixel " << x << ", " << y;
        }
    EXPECT_EQ(wrong, 0);
}

INSTANTIATE_TEST_SUITE_P(
    AllKinds, TestPatternKinds,
    ::testing::Values(kind_case{"gray8", 1, 0, bytesOf<std::uint8_t, 1>(255), bytesOf<std::uint8_t, 1>(204)},
                      kind_case{"fix16", 2, 0, bytesOf<std::int16_t, 1>(255 * 64), bytesOf<std::int16_t, 1>(204 * 64)},
                      kind_case{"rgb8", 3, 0, bytesOf<std::uint8_t, 3>(255), bytesOf<std::uint8_t, 3>(204)},
                      kind_case{"float", 4, 0, bytesOf<float, 1>(255.0f), bytesOf<float, 1>(204.0f)},
                      kind_case{"int", 4, 1, bytesOf<std::int32_t, 1>(255), bytesOf<std::int32_t, 1>(204)},
                      kind_case{"rgbfix16", 6, 0, bytesOf<std::int16_t, 3>(255 * 64),
                                bytesOf<std::int16_t, 3>(204 * 64)},
                      kind_case{"double", 8, 0, bytesOf<double, 1>(255.0), bytesOf<double, 1>(204.0)}),
    [](const ::testing::TestParamInfo<kind_case>& info) { return std::string(info.param.name); });

TEST(TestPattern, FramesAreEqualAndStampedWithTheClock)
{
    auto source = testPattern(img_fmt(64, 48, 3, 0));
    const std::int32_t before = source->timestamp();
    const img_wrap first = frameOf(*source);
    // Wait for the clock to move on by a few milliseconds; no bound on how long it takes.
    const std::int32_t start = msDayUtc();
    while (msElapsed(start, msDayUtc()) < 3) {
    }
    const img_wrap second = frameOf(*source);
    const std::int32_t after = source->timestamp();
    EXPECT_EQ(std::memcmp(first.rawBits(), second.rawBits(), 64 * 48 * 3), 0);
    EXPECT_GE(before, 0);
    EXPECT_GE(after, before + 3);
}

TEST(TestPattern, PositionHasNoInfluence)
{
    auto source = testPattern(img_fmt(60, 60, 1, 0));
    const img_wrap at0 = frameOf(*source);
    source->seek(-1);
    EXPECT_EQ(source->tell(), 2147483646);
    source->seek(12345);
    EXPECT_EQ(source->tell(), 12345);
    const img_wrap at12345 = frameOf(*source);
    EXPECT_EQ(std::memcmp(at0.rawBits(), at12345.rawBits(), 3600), 0);
}

TEST(TestPattern, AnswersOfALiveSource)
{
    auto source = testPattern(img_fmt(10, 20, 4, 0));
    EXPECT_STREQ(source->typeName(), "test");
    EXPECT_STREQ(source->type(), "test");
    EXPECT_STREQ(source->asciiDescriptor(), "test");
    EXPECT_EQ(source->size(), 2147483647);
    EXPECT_EQ(source->fps(), 0.0);
    EXPECT_TRUE(source->isGrab());
    EXPECT_FALSE(source->isFile());
    EXPECT_EQ(source->format(), img_fmt(10, 20, 4, 0));
    EXPECT_EQ(source->format().pixelType(), 21);  // pix_float by default
}

TEST(TestPattern, FrameTakesThePatternsFormat)
{
    auto source = testPattern(img_fmt(30, 20, 3, 0));
    img_wrap image(img_fmt(7, 5, 1, 0));
    source->getFrame(image);
    EXPECT_EQ(image.fmt(), img_fmt(30, 20, 3, 0));
    EXPECT_EQ(image.rawBits()[0], 255);
}

TEST(TestPattern, UnsupportedPixelSizeIsRefusedByTheFormat)
{
    EXPECT_EQ(failureText([] { testPattern(img_fmt(10, 10, 5, 0)); }),
              "img_wrap:img_fmt: unsupported pixel size (5)");
}
