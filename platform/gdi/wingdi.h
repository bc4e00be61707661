// Device-independent bitmaps and the two GDI calls that draw them clipped:
// GetClipBox and SetDIBitsToDevice.
#pragma once

#include "windows.h"

typedef struct gdi_device_context* HDC;

typedef struct tagBITMAPINFOHEADER {
    DWORD biSize;
    LONG biWidth;
    LONG biHeight;  // positive: rows bottom-up; negative: top-down
    WORD biPlanes;
    WORD biBitCount;
    DWORD biCompression;
    DWORD biSizeImage;
    LONG biXPelsPerMeter;
    LONG biYPelsPerMeter;
    DWORD biClrUsed;
    DWORD biClrImportant;
} BITMAPINFOHEADER;
static_assert(sizeof(BITMAPINFOHEADER) == 40, "BITMAPINFOHEADER is 40 bytes");

typedef struct tagRGBQUAD {
    BYTE rgbBlue;
    BYTE rgbGreen;
    BYTE rgbRed;
    BYTE rgbReserved;
} RGBQUAD;

typedef struct tagBITMAPINFO {
    BITMAPINFOHEADER bmiHeader;
    RGBQUAD bmiColors[1];
} BITMAPINFO;

enum : DWORD { BI_RGB = 0 };
enum : UINT { DIB_RGB_COLORS = 0, DIB_PAL_COLORS = 1 };
// Results of GetClipBox.
enum : int { ERROR = 0, NULLREGION = 1, SIMPLEREGION = 2, COMPLEXREGION = 3 };

// The smallest rectangle around the context's clip region, in the context's
// coordinates; NULLREGION when nothing is visible, ERROR for a bad context.
int GetClipBox(HDC context, RECT* box);

// Draws the source rectangle (xSrc, ySrc, width, height) of a bitmap at
// (xDest, yDest), within the context's clip region. Source coordinates count
// from the bitmap's lower-left corner; bits holds the bitmap's scan lines
// firstScan .. firstScan + scanLines - 1 (counted from the bottom), each padded
// to a multiple of 4 bytes. Uncompressed bottom-up 24- and 32-bit bitmaps.
// Returns the number of scan lines given, or 0 with the
// reason in GetLastError.
int SetDIBitsToDevice(HDC context, int xDest, int yDest, DWORD width, DWORD height, int xSrc, int ySrc,
                      UINT firstScan, UINT scanLines, const void* bits, const BITMAPINFO* info, UINT colorUse);

// Releases a context made by CreateDrawableDC or CreateSurfaceDC.
BOOL DeleteDC(HDC context);
