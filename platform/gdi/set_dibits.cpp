// SetDIBitsToDevice: the visible part of the source rectangle becomes one
// XImage of the drawable's visual, put in one request.
#include "device_context.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace {

// Sets the thread's last error and returns 0, the failure result of SetDIBitsToDevice.
int fail(DWORD code)
{
    SetLastError(code);
    return 0;
}

// Scales an 8-bit channel into the bits of a TrueColor mask.
struct Channel {
    explicit Channel(unsigned long mask)
    {
        // shift counts the zero bits below the mask and bits the width of its run of ones: mask
        // 0xF800 gives shift 11, bits 5.
        while (mask && !(mask & 1)) {
            mask >>= 1;
            ++shift;
        }
        while (mask & 1) {
            mask >>= 1;
            ++bits;
        }
    }
    unsigned long place(unsigned value) const
    {
        // Wider channels shift the value up, narrower ones drop its low bits: with bits 5, value
        // 200 becomes 200 >> 3 = 25, then moves up by shift.
        const unsigned long scaled = bits >= 8 ? (unsigned long)value << (bits - 8) : value >> (8 - bits);
        return scaled << shift;
    }
    int shift = 0;
    int bits = 0;
};

} // namespace

int SetDIBitsToDevice(HDC context, int xDest, int yDest, DWORD width, DWORD height, int xSrc, int ySrc,
                      UINT firstScan, UINT scanLines, const void* bits, const BITMAPINFO* info, UINT colorUse)
{
    if (!context)
        return fail(ERROR_INVALID_HANDLE);
    if (!bits || !info || colorUse != DIB_RGB_COLORS)
        return fail(ERROR_INVALID_PARAMETER);
    const BITMAPINFOHEADER& header = info->bmiHeader;
    if (header.biSize < sizeof(BITMAPINFOHEADER) || header.biPlanes != 1 || header.biCompression != BI_RGB ||
        header.biWidth <= 0 || header.biHeight == 0)
        return fail(ERROR_INVALID_PARAMETER);
    // Well-formed headers that are top-down or neither 24 nor 32 bits fail as unsupported rather
    // than invalid.
    if ((header.biBitCount != 24 && header.biBitCount != 32) || header.biHeight < 0)
        return fail(ERROR_NOT_SUPPORTED);

    const std::int64_t dibWidth = header.biWidth;
    const std::int64_t dibHeight = header.biHeight;
    const std::int64_t pixelBytes = header.biBitCount / 8;
    // Scan lines are padded to 4 bytes: width 3 at 24 bits gives (72 + 31) / 32 * 4 = 12 bytes.
    const std::int64_t stride = (dibWidth * header.biBitCount + 31) / 32 * 4;

    // Destination pixel (xDest + i, yDest + j) shows bitmap column xSrc + i of
    // scan line ySrc + height - 1 - j (scan lines count from the bottom).
    // Visible: inside the clip, inside the bitmap, inside the scan lines given.
    RECT visible = intersection(context->clip, RECT{xDest, yDest, LONG(xDest + std::int64_t(width)),
                                                    LONG(yDest + std::int64_t(height))});
    // Column xSrc + i must lie within 0 .. dibWidth - 1, which bounds i on both sides.
    visible.left = LONG(std::max<std::int64_t>(visible.left, xDest - std::int64_t(xSrc)));
    visible.right = LONG(std::min<std::int64_t>(visible.right, xDest - std::int64_t(xSrc) + dibWidth));
    // Row yDest shows scan ySrc + height - 1, the top of the source rectangle; each row lower is
    // one scan lower.
    auto scanOf = [&](std::int64_t row) { return std::int64_t(ySrc) + height - 1 - (row - yDest); };
    const std::int64_t lowScan = std::max<std::int64_t>(0, firstScan);
    const std::int64_t highScan = std::min<std::int64_t>(dibHeight, std::int64_t(firstScan) + scanLines) - 1;
    std::int64_t top = visible.top, bottom = visible.bottom;
    // The scan falls as the row rises, so the rows whose scans were given form one run, and
    // trimming both ends finds it.
    while (top < bottom && (scanOf(top) < lowScan || scanOf(top) > highScan))
        ++top;
    while (bottom > top && (scanOf(bottom - 1) < lowScan || scanOf(bottom - 1) > highScan))
        --bottom;
    visible.top = LONG(top);
    visible.bottom = LONG(bottom);
    if (isEmpty(visible))
        return int(scanLines);

    const unsigned cx = unsigned(visible.right - visible.left);
    const unsigned cy = unsigned(visible.bottom - visible.top);
    XImage* image = XCreateImage(context->display, context->visual.visual, unsigned(context->visual.depth), ZPixmap,
                                 0, nullptr, cx, cy, 32, 0);
    if (!image)
        return fail(ERROR_NOT_ENOUGH_MEMORY);
    // The image is created without data; this buffer of cy rows of bytes_per_line is freed by
    // XDestroyImage with the image.
    image->data = static_cast<char*>(std::malloc(std::size_t(image->bytes_per_line) * cy));
    if (!image->data) {
        XDestroyImage(image);
        return fail(ERROR_NOT_ENOUGH_MEMORY);
    }
    const Channel red(context->visual.red_mask), green(context->visual.green_mask), blue(context->visual.blue_mask);
    const auto* base = static_cast<const unsigned char*>(bits);
    for (unsigned j = 0; j < cy; ++j) {
        const std::int64_t scan = scanOf(visible.top + j);
        // bits begins at scan firstScan, so scan s starts (s - firstScan) * stride bytes in; the
        // column is xSrc plus how far the visible left edge moved from xDest.
        const unsigned char* p = base + (scan - firstScan) * stride + (std::int64_t(xSrc) + (visible.left - xDest)) * pixelBytes;
        for (unsigned i = 0; i < cx; ++i, p += pixelBytes)
            XPutPixel(image, int(i), int(j), red.place(p[2]) | green.place(p[1]) | blue.place(p[0]));
    }
    XPutImage(context->display, context->drawable, context->gc, image, 0, 0, visible.left, visible.top, cx, cy);
    XDestroyImage(image);
    // Flushes so the single put request is sent before returning.
    XFlush(context->display);
    return int(scanLines);
}
