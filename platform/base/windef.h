// The Windows base types, and the two records that the Video for Windows
// and the Windows Media layers both hand out: RECT and BITMAPINFOHEADER.
// On Windows they come with <windows.h> (windef.h, winnt.h, wingdi.h); here
// every layer header that needs them includes this one, so the library can
// include any of those headers together. The painter's drawing layer keeps
// its own, as the painter shares nothing with the library.
#pragma once

#ifdef _WIN32
// This folder is on the include path and <windows.h> includes <windef.h>:
// there the system's own header answers.
#include_next <windef.h>
#else

#include <cstdint>

typedef std::uint8_t BYTE;
typedef std::uint16_t WORD;
typedef std::uint32_t DWORD;
typedef std::int32_t LONG;
typedef std::uint32_t ULONG;
typedef std::int64_t LONGLONG;
typedef unsigned int UINT;
typedef int BOOL;
typedef std::int32_t HRESULT;
typedef void* LPVOID;
typedef BYTE* LPBYTE;
typedef char* LPSTR;
typedef const char* LPCSTR;
typedef wchar_t WCHAR;
typedef wchar_t* LPWSTR;
typedef const wchar_t* LPCWSTR;

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

typedef struct tagRECT {
    LONG left;
    LONG top;
    LONG right;
    LONG bottom;
} RECT;

typedef struct tagBITMAPINFOHEADER {
    DWORD biSize;
    LONG biWidth;
    LONG biHeight;
    WORD biPlanes;
    WORD biBitCount;
    DWORD biCompression;
    DWORD biSizeImage;
    LONG biXPelsPerMeter;
    LONG biYPelsPerMeter;
    DWORD biClrUsed;
    DWORD biClrImportant;
} BITMAPINFOHEADER, *LPBITMAPINFOHEADER;

#define BI_RGB 0L
#define BI_RLE8 1L
#define BI_RLE4 2L
#define BI_BITFIELDS 3L

#endif // _WIN32
