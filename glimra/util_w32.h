// Drawing a device-independent bitmap at a position of a device context,
// limited to the context's clip box.
#pragma once

#include <windows.h>

namespace util_w32 {

// Draws the part of the bottom-up bitmap (w x h pixels of szPixel bytes, rows
// padded to 4 bytes) placed at (x, y) that lies inside the clip box. False
// when nothing of it lies inside; throws std::runtime_error
// "util_w32::drawDIBits - error in SetDIBitsToDevice" when GDI fails with an
// error code.
bool drawDIBits(HDC context, const unsigned char* bits, int w, int h, int szPixel, int x, int y);

} // namespace util_w32
