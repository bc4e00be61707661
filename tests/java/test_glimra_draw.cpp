// The painter's drawing on a real X server (run through with_xvfb.sh): the
// bitmap it builds from a frame, and util_w32::drawDIBits's clip arithmetic
// drawn through the GDI layer into an X pixmap that is read back.
// gtest before Xlib, whose macros (None, Bool) clash with gtest's names.
#include <gtest/gtest.h>

#include "dib_from_frame.h"
#include "util_w32.h"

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

using Rgb = std::array<int, 3>;
const Rgb background{1, 2, 250};

// A frame as the painter receives it: rows top first, pixels red first; no
// two neighbouring pixels alike.
struct TestFrame {
    TestFrame(int w, int h) : width(w), height(h), rgb(std::size_t(w) * h * 3)
    {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                for (int c = 0; c < 3; ++c)
                    rgb[(std::size_t(y) * w + x) * 3 + c] = static_cast<unsigned char>(x * (7 + c) + y * (3 + 5 * c) + c * 60);
    }
    Rgb at(int x, int y) const
    {
        const unsigned char* p = &rgb[(std::size_t(y) * width + x) * 3];
        return {p[0], p[1], p[2]};
    }
    std::vector<unsigned char> dib() const
    {
        std::vector<unsigned char> bitmap(dibRowBytes(width) * height);
        for (int y = 0; y < height; ++y)
            std::copy(&rgb[std::size_t(y) * width * 3], &rgb[std::size_t(y + 1) * width * 3],
                      bitmap.begin() + std::ptrdiff_t(y * dibRowBytes(width)));
        turnIntoDib(bitmap, width, height);
        return bitmap;
    }
    int width;
    int height;
    std::vector<unsigned char> rgb;
};

class DrawOnPixmap : public ::testing::Test {
protected:
    static constexpr int pixmapWidth = 700;
    static constexpr int pixmapHeight = 500;

    void SetUp() override
    {
        display = XOpenDisplay(nullptr);
        ASSERT_NE(display, nullptr) << "no X server: run through with_xvfb.sh";
        const int screen = DefaultScreen(display);
        visual = XVisualIDFromVisual(DefaultVisual(display, screen));
        pixmap = XCreatePixmap(display, RootWindow(display, screen), pixmapWidth, pixmapHeight, 24);
        GC gc = XCreateGC(display, pixmap, 0, nullptr);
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

    HDC context(const RECT& clip) { return CreateDrawableDC(display, pixmap, visual, 24, clip); }

    // Draws the frame at (x, y) through a context clipped to `clip`.
    bool draw(const TestFrame& frame, const RECT& clip, int x = 0, int y = 0, int szPixel = 3)
    {
        HDC dc = context(clip);
        EXPECT_NE(dc, nullptr);
        const std::vector<unsigned char> bitmap = frame.dib();
        bool drawn = false;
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
        for (int py = 0; py < pixmapHeight && wrong < 5; ++py)
            for (int px = 0; px < pixmapWidth && wrong < 5; ++px) {
                const unsigned long v = XGetPixel(image, px, py);
                const Rgb got{int(v >> 16 & 255), int(v >> 8 & 255), int(v & 255)};
                const bool inside = px >= shown.left && px < shown.right && py >= shown.top && py < shown.bottom;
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

// A frame placed at (x, y) and drawn through a context clipped to `clip`:
// the pixels in `shown` are the frame's, all others the background.
struct ClipCase {
    const char* name;
    int width;
    int height;
    int x;
    int y;
    RECT clip;
    bool drawn;
    RECT shown;
};

const ClipCase clipCases[] = {
    {"ClipBoxAtTheCornerTransfersTheFramesTopLeftBlock", 640, 480, 0, 0, {0, 0, 100, 100}, true, {0, 0, 100, 100}},
    {"ClipBoxRightOfTheFrameDrawsNothing", 640, 480, 0, 0, {650, 0, 700, 100}, false, {0, 0, 0, 0}},
    {"DamagedAreaInsideTheFrameIsDrawnAlone", 64, 48, 0, 0, {10, 20, 50, 31}, true, {10, 20, 50, 31}},
    {"FrameAwayFromTheOriginAcrossTheClipEdge", 64, 48, 5, 7, {0, 0, 40, 30}, true, {5, 7, 40, 30}},
    // The frame's columns and rows before the clip's edges are skipped, counted from where the frame lies.
    {"ClipStartingRightOfAndBelowAFrameAwayFromTheOrigin", 64, 48, 30, 7, {40, 10, 80, 30}, true, {40, 10, 80, 30}},
};

void PrintTo(const ClipCase& c, std::ostream* os) { *os << c.name; }

class Clips : public DrawOnPixmap, public ::testing::WithParamInterface<ClipCase> {};

TEST_P(Clips, DrawTheFramesPartInsideTheClipBox)
{
    const ClipCase& c = GetParam();
    const TestFrame frame(c.width, c.height);
    EXPECT_EQ(c.drawn, draw(frame, c.clip, c.x, c.y));
    expectPixmap(frame, c.shown, c.x, c.y);
}

INSTANTIATE_TEST_SUITE_P(Boxes, Clips, ::testing::ValuesIn(clipCases),
                         [](const ::testing::TestParamInfo<ClipCase>& i) { return std::string(i.param.name); });

TEST_F(DrawOnPixmap, OtherPixelSizesFailInSetDIBitsToDevice)
{
    const TestFrame frame(8, 8);
    try {
        draw(frame, RECT{0, 0, 100, 100}, 0, 0, 1);
        ADD_FAILURE() << "no failure";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string("util_w32::drawDIBits - error in SetDIBitsToDevice"), e.what());
    }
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

INSTANTIATE_TEST_SUITE_P(Widths, EveryWidth, ::testing::Values(1, 2, 3, 4, 5, 37, 641));

TEST(DibFromFrame, OneRowKeepsItsOrderWithBytesZeroAndTwoExchangedAndIsPadded)
{
    std::vector<unsigned char> row{1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 0, 0};
    ASSERT_EQ(dibRowBytes(3), row.size());
    turnIntoDib(row, 3, 1);
    EXPECT_EQ((std::vector<unsigned char>{3, 2, 1, 6, 5, 4, 9, 8, 7, 0, 0, 0}), row);
}

TEST(DibFromFrame, RowsTurnBottomUp)
{
    std::vector<unsigned char> rows{1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 9, 0};
    turnIntoDib(rows, 1, 3);
    EXPECT_EQ((std::vector<unsigned char>{9, 8, 7, 0, 6, 5, 4, 0, 3, 2, 1, 0}), rows);
}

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
