/*
 * Draws a bottom-up BI_RGB bitmap with its top-left at (x, y), sending only the part that overlaps
 * the context's current clip box.
 */
#include "util_w32.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>

namespace util_w32 {

bool drawDIBits(HDC context, const unsigned char* bits, int w, int h, int szPixel, int x, int y)
{
    BITMAPINFO info{};
    BITMAPINFOHEADER& header = info.bmiHeader;
    header.biSize = sizeof(BITMAPINFOHEADER);
    header.biWidth = w;
    header.biHeight = h;
    header.biPlanes = 1;
    header.biBitCount = WORD(szPixel * 8);
    header.biCompression = BI_RGB;
    // The rows are padded to 4 bytes (the mended packed rows).
    header.biSizeImage = DWORD((std::int64_t(w) * szPixel * 8 + 31) / 32 * 4 * h);

    RECT clip{};
    GetClipBox(context, &clip);
    const int clipW = std::abs(clip.left - clip.right);
    const int clipH = std::abs(clip.top - clip.bottom);
    const int xDest = std::max(int(clip.left), x);
    const int yDest = std::max(int(clip.top), y);
    // The overlap width of the bitmap's span and the clip's: with x 0, w 100 and a clip from 20 to
    // 60, cx is 40, starting at xSrc 20.
    const int cx = std::min({clipW, w, int(clip.right) - x, x + w - int(clip.left)});
    const int cy = std::min({clipH, h, int(clip.bottom) - y, y + h - int(clip.top)});
    if (cx <= 0 || cy <= 0)
        return false;
    const int xSrc = std::min(std::max(int(clip.left) - x, 0), w);
    // Source rows count from the bitmap's bottom, so rows below the clip are skipped: y 0, h 100
    // and a clip bottom of 60 give 40.
    const int ySrc = std::min(std::max(y + h - int(clip.bottom), 0), h);

    if (SetDIBitsToDevice(context, xDest, yDest, DWORD(cx), DWORD(cy), xSrc, ySrc, 0, UINT(h), bits, &info,
                          DIB_RGB_COLORS) == 0 &&
        GetLastError() != 0)
        throw std::runtime_error("util_w32::drawDIBits - error in SetDIBitsToDevice");
    return true;
}

} // namespace util_w32
