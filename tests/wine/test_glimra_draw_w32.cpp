// The painter's drawing through the system's own GDI: util_w32::drawDIBits
// into a memory device context over a DIB section, clipped by a region, the
// section's pixels read back. The cases are those of the painter's test on an
// X server.
#include <gtest/gtest.h>

#include "glimra_clip_cases.h"

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using glimra_test::background;
using glimra_test::ClipCase;
using glimra_test::Rgb;
using glimra_test::TestFrame;
using glimra_test::targetHeight;
using glimra_test::targetWidth;

// A memory context with a top-down 32-bit DIB section selected, filled with
// the background.
class DrawOnSection : public ::testing::Test {
protected:
    void SetUp() override
    {
        context = CreateCompatibleDC(nullptr);
        ASSERT_NE(context, nullptr);
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info.bmiHeader.biWidth = targetWidth;
        info.bmiHeader.biHeight = -targetHeight;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        void* bits = nullptr;
        section = CreateDIBSection(context, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        ASSERT_NE(section, nullptr);
        pixels = static_cast<std::uint32_t*>(bits);
        previous = SelectObject(context, section);
        const std::uint32_t fill = std::uint32_t(background[0]) << 16 | background[1] << 8 | background[2];
        std::fill(pixels, pixels + std::size_t(targetWidth) * targetHeight, fill);
    }
    void TearDown() override
    {
        if (previous)
            SelectObject(context, previous);
        if (section)
            DeleteObject(section);
        if (context)
            DeleteDC(context);
    }

    // Draws the frame at (x, y) with the context clipped to `clip`.
    bool draw(const TestFrame& frame, const RECT& clip, int x = 0, int y = 0)
    {
        HRGN region = CreateRectRgn(clip.left, clip.top, clip.right, clip.bottom);
        EXPECT_NE(SelectClipRgn(context, region), ERROR);
        DeleteObject(region);
        const std::vector<unsigned char> bitmap = frame.dib();
        const bool drawn = util_w32::drawDIBits(context, bitmap.data(), frame.width, frame.height, 3, x, y);
        GdiFlush();
        return drawn;
    }

    // Every pixel of the section: the frame's where (px, py) lies in `shown`
    // (the frame placed at (x, y)), the background elsewhere.
    void expectSection(const TestFrame& frame, const RECT& shown, int x = 0, int y = 0)
    {
        int wrong = 0;
        for (int py = 0; py < targetHeight && wrong < 5; ++py)
            for (int px = 0; px < targetWidth && wrong < 5; ++px) {
                const std::uint32_t v = pixels[std::size_t(py) * targetWidth + px];
                const Rgb got{int(v >> 16 & 255), int(v >> 8 & 255), int(v & 255)};
                const bool inside = px >= shown.left && px < shown.right && py >= shown.top && py < shown.bottom;
                const Rgb want = inside ? frame.at(px - x, py - y) : background;
                if (got != want) {
                    ++wrong;
                    ADD_FAILURE() << "pixel (" << px << ", " << py << ") is " << got[0] << "," << got[1] << ","
                                  << got[2] << ", not " << want[0] << "," << want[1] << "," << want[2];
                }
            }
    }

    HDC context = nullptr;
    HBITMAP section = nullptr;
    HGDIOBJ previous = nullptr;
    std::uint32_t* pixels = nullptr;
};

class Clips : public DrawOnSection, public ::testing::WithParamInterface<ClipCase> {};

TEST_P(Clips, DrawTheFramesPartInsideTheClipBox)
{
    const ClipCase& c = GetParam();
    const TestFrame frame(c.width, c.height);
    EXPECT_EQ(c.drawn, draw(frame, c.clip, c.x, c.y));
    expectSection(frame, c.shown, c.x, c.y);
}

INSTANTIATE_TEST_SUITE_P(Boxes, Clips, ::testing::ValuesIn(glimra_test::clipCases),
                         [](const ::testing::TestParamInfo<ClipCase>& i) { return std::string(i.param.name); });

// Rows of width x 3 bytes that are not a multiple of 4 are padded in the
// bitmap: every width displays upright and in its colours.
class EveryWidth : public DrawOnSection, public ::testing::WithParamInterface<int> {};

TEST_P(EveryWidth, DisplaysWholeAndUpright)
{
    const TestFrame frame(GetParam(), 5);
    EXPECT_TRUE(draw(frame, RECT{0, 0, targetWidth, targetHeight}));
    expectSection(frame, RECT{0, 0, frame.width, frame.height});
}

INSTANTIATE_TEST_SUITE_P(Widths, EveryWidth, ::testing::ValuesIn(glimra_test::everyWidth));

} // namespace
