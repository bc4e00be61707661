// The painter's drawing on a real X server (run through with_xvfb.sh): the
// bitmap it builds from a frame, and util_w32::drawDIBits's clip arithmetic
// drawn through the GDI layer into an X pixmap that is read back.
// gtest before Xlib, whose macros (None, Bool) clash with gtest's names.
#include <gtest/gtest.h>

#include "glimra_clip_cases.h"

#include <gdi_x11.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <array>
#include <cstdint>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using glimra_test::background;
using glimra_test::ClipCase;
using glimra_test::clipCases;
using glimra_test::Rgb;
using glimra_test::TestFrame;

// Each test gets a fresh 24-bit pixmap filled with the background colour in SetUp. draw paints a
// frame through a clipped context, and expectPixmap reads the whole pixmap back and checks every
// pixel. A test must draw before it checks, since the fill is the only other thing that writes the
// pixmap.
class DrawOnPixmap : public ::testing::Test {
protected:
    static constexpr int pixmapWidth = glimra_test::targetWidth;
    static constexpr int pixmapHeight = glimra_test::targetHeight;

    void SetUp() override
    {
        // If no display opens, the fatal assertion ends SetUp early and the test body does not
        // run. TearDown still runs, so it checks display before freeing anything.
        display = XOpenDisplay(nullptr);
        ASSERT_NE(display, nullptr) << "no X server: run through with_xvfb.sh";
        const int screen = DefaultScreen(display);
        visual = XVisualIDFromVisual(DefaultVisual(display, screen));
        pixmap = XCreatePixmap(display, RootWindow(display, screen), pixmapWidth, pixmapHeight, 24);
        GC gc = XCreateGC(display, pixmap, 0, nullptr);
        // Packs the background into a 0xRRGGBB pixel value: {1, 2, 250} gives 0x0102FA.
        // expectPixmap decodes read-back pixels with the same shifts.
        XSetForeground(display, gc, (background[0] << 16) | (background[1] << 8) | background[2]);
        XFillRectangle(display, pixmap, gc, 0, 0, pixmapWidth, pixmapHeight);
        XFreeGC(display, gc);
    }
    void TearDown() override
    {
        if (!display)
            return;
        XFreePixmap(display, pixmap);
        XCloseDisplay(display);
    }

    // The context draws into the pixmap at the same depth of 24 it was created with, and only
    // inside `clip`.
    HDC context(const RECT& clip) { return CreateDrawableDC(display, pixmap, visual, 24, clip); }

    // Draws the frame at (x, y) through a context clipped to `clip`.
    bool draw(const TestFrame& frame, const RECT& clip, int x = 0, int y = 0, int szPixel = 3)
    {
        HDC dc = context(clip);
        // EXPECT rather than ASSERT, because fatal assertions only compile in functions that
        // return void.
        EXPECT_NE(dc, nullptr);
        const std::vector<unsigned char> bitmap = frame.dib();
        bool drawn = false;
        // The context is deleted on both paths. The exception is rethrown so that
        // OtherPixelSizesFailInSetDIBitsToDevice can check its text.
        try {
            drawn = util_w32::drawDIBits(dc, bitmap.data(), frame.width, frame.height, szPixel, x, y);
        } catch (...) {
            DeleteDC(dc);
            throw;
        }
        DeleteDC(dc);
        return drawn;
    }

    // Every pixel of the pixmap: the frame's where (px, py) lies in `shown`
    // (the frame placed at (x, y)), the background elsewhere.
    void expectPixmap(const TestFrame& frame, const RECT& shown, int x = 0, int y = 0)
    {
        XImage* image = XGetImage(display, pixmap, 0, 0, pixmapWidth, pixmapHeight, AllPlanes, ZPixmap);
        ASSERT_NE(image, nullptr);
        int wrong = 0;
        // Stops after five wrong pixels, so one bad draw cannot flood the log with every pixel of
        // 700 x 500.
        for (int py = 0; py < pixmapHeight && wrong < 5; ++py)
            for (int px = 0; px < pixmapWidth && wrong < 5; ++px) {
                const unsigned long v = XGetPixel(image, px, py);
                const Rgb got{int(v >> 16 & 255), int(v >> 8 & 255), int(v & 255)};
                const bool inside = px >= shown.left && px < shown.right && py >= shown.top && py < shown.bottom;
                // Pixel (px, py) maps to the frame's (px - x, py - y). For the case with the frame
                // at (5, 7), pixel (5, 7) must hold the frame's (0, 0). `shown` has to lie within
                // the placed frame, or at() reads outside the frame's pixels.
                const Rgb want = inside ? frame.at(px - x, py - y) : background;
                if (got != want) {
                    ++wrong;
                    ADD_FAILURE() << "pixel (" << px << ", " << py << ") is " << got[0] << "," << got[1] << ","
                                  << got[2] << ", not " << want[0] << "," << want[1] << "," << want[2];
                }
            }
        XDestroyImage(image);
    }

    Display* display = nullptr;
    VisualID visual = 0;
    Pixmap pixmap = 0;
};

class Clips : public DrawOnPixmap, public ::testing::WithParamInterface<ClipCase> {};

TEST_P(Clips, DrawTheFramesPartInsideTheClipBox)
{
    const ClipCase& c = GetParam();
    const TestFrame frame(c.width, c.height);
    // For ClipBoxRightOfTheFrameDrawsNothing, the clip spans columns 650 to 700, past the 640-wide
    // frame, so drawDIBits must return false and leave everything background.
    EXPECT_EQ(c.drawn, draw(frame, c.clip, c.x, c.y));
    expectPixmap(frame, c.shown, c.x, c.y);
}

// The generator names each instance after its case, so failures read as the case names.
INSTANTIATE_TEST_SUITE_P(Boxes, Clips, ::testing::ValuesIn(clipCases),
                         [](const ::testing::TestParamInfo<ClipCase>& i) { return std::string(i.param.name); });

TEST_F(DrawOnPixmap, OtherPixelSizesFailInSetDIBitsToDevice)
{
    const TestFrame frame(8, 8);
    try {
        // A pixel size of 1 does not match the 3-byte pixels of the bitmap that dib() builds. The
        // call must throw with exactly this text.
        draw(frame, RECT{0, 0, 100, 100}, 0, 0, 1);
        ADD_FAILURE() << "no failure";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string("util_w32::drawDIBits - error in SetDIBitsToDevice"), e.what());
    }
    // An empty `shown` box means every pixel must still be the background, so the failed draw
    // painted nothing.
    expectPixmap(frame, RECT{0, 0, 0, 0});
}

// Rows of width x 3 bytes that are not a multiple of 4 are padded in the
// bitmap: every width displays upright and in its colours.
class EveryWidth : public DrawOnPixmap, public ::testing::WithParamInterface<int> {};

TEST_P(EveryWidth, DisplaysWholeAndUpright)
{
    const TestFrame frame(GetParam(), 5);
    EXPECT_TRUE(draw(frame, RECT{0, 0, pixmapWidth, pixmapHeight}));
    expectPixmap(frame, RECT{0, 0, frame.width, frame.height});
}

INSTANTIATE_TEST_SUITE_P(Widths, EveryWidth, ::testing::ValuesIn(glimra_test::everyWidth));

// dibRowBytes(3) is 12: nine bytes of pixels padded to a multiple of four. Each pixel's first and
// third bytes swap, and the padding stays 0.
TEST(DibFromFrame, OneRowKeepsItsOrderWithBytesZeroAndTwoExchangedAndIsPadded)
{
    std::vector<unsigned char> row{1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 0, 0};
    ASSERT_EQ(dibRowBytes(3), row.size());
    turnIntoDib(row, 3, 1);
    EXPECT_EQ((std::vector<unsigned char>{3, 2, 1, 6, 5, 4, 9, 8, 7, 0, 0, 0}), row);
}

// At width 1 each row is 4 bytes, 3 of pixel plus 1 of padding. The three rows come out in reverse
// order, each with its bytes swapped.
TEST(DibFromFrame, RowsTurnBottomUp)
{
    std::vector<unsigned char> rows{1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 9, 0};
    turnIntoDib(rows, 1, 3);
    EXPECT_EQ((std::vector<unsigned char>{9, 8, 7, 0, 6, 5, 4, 0, 3, 2, 1, 0}), rows);
}

// Uses its own display and the root window rather than the fixture. A clip box of zero width (left
// = right = 10) must give NULLREGION, and a null context must give ERROR.
TEST(GdiClipBox, EmptyClipIsANullRegionAndNoContextAnError)
{
    RECT box{1, 2, 3, 4};
    EXPECT_EQ(ERROR, GetClipBox(nullptr, &box));
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    const int screen = DefaultScreen(display);
    HDC dc = CreateDrawableDC(display, RootWindow(display, screen),
                              XVisualIDFromVisual(DefaultVisual(display, screen)), DefaultDepth(display, screen),
                              RECT{10, 10, 10, 20});
    ASSERT_NE(dc, nullptr);
    EXPECT_EQ(NULLREGION, GetClipBox(dc, &box));
    EXPECT_EQ(0, box.right - box.left);
    DeleteDC(dc);
    XCloseDisplay(display);
}

} // namespace
