// The painter's drawing cases, shared by its test on an X server (through the
// GDI layer) and its test under Wine (through the system's GDI): a frame as
// the painter receives it, and the clip boxes util_w32::drawDIBits is drawn
// through with the pixels each must leave drawn.
#pragma once

#include "dib_from_frame.h"
#include "util_w32.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <ostream>
#include <vector>

namespace glimra_test {

using Rgb = std::array<int, 3>;
// What the target holds before drawing: a colour no test frame's corner has.
inline const Rgb background{1, 2, 250};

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

// The target the cases draw into: big enough for every case's frame and clip.
constexpr int targetWidth = 700;
constexpr int targetHeight = 500;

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

inline const ClipCase clipCases[] = {
    {"ClipBoxAtTheCornerTransfersTheFramesTopLeftBlock", 640, 480, 0, 0, {0, 0, 100, 100}, true, {0, 0, 100, 100}},
    {"ClipBoxRightOfTheFrameDrawsNothing", 640, 480, 0, 0, {650, 0, 700, 100}, false, {0, 0, 0, 0}},
    {"DamagedAreaInsideTheFrameIsDrawnAlone", 64, 48, 0, 0, {10, 20, 50, 31}, true, {10, 20, 50, 31}},
    {"FrameAwayFromTheOriginAcrossTheClipEdge", 64, 48, 5, 7, {0, 0, 40, 30}, true, {5, 7, 40, 30}},
    // The frame's columns and rows before the clip's edges are skipped, counted from where the frame lies.
    {"ClipStartingRightOfAndBelowAFrameAwayFromTheOrigin", 64, 48, 30, 7, {40, 10, 80, 30}, true, {40, 10, 80, 30}},
};

inline void PrintTo(const ClipCase& c, std::ostream* os) { *os << c.name; }

// Widths whose rows of 3-byte pixels are and are not a multiple of 4 bytes.
inline const int everyWidth[] = {1, 2, 3, 4, 5, 37, 641};

} // namespace glimra_test
