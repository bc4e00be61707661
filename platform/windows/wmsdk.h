// The Windows Media Format SDK as the library includes it on Windows: the
// system's <wmsdk.h> with its result codes (<nserror.h>), then the few names
// the library uses that MinGW's headers do not declare. The GUIDs are
// defined once, in wm_guids.cpp.
#pragma once

#include_next <wmsdk.h>
#include <nserror.h>

#ifndef ASF_E_NOTFOUND
#define ASF_E_NOTFOUND ((HRESULT)0xC00D07F0L)
#endif

// The format type of a video output whose format block is a video
// information header.
DEFINE_GUID(WMFORMAT_VideoInfo, 0x05589F80, 0xC356, 0x11CE, 0xBF, 0x01, 0x00, 0xAA, 0x00, 0x55, 0x59, 0x5A);

typedef LONGLONG REFERENCE_TIME;

// A video output's format block.
typedef struct tagWMVIDEOINFOHEADER {
    RECT rcSource;
    RECT rcTarget;
    DWORD dwBitRate;
    DWORD dwBitErrorRate;
    REFERENCE_TIME AvgTimePerFrame;
    BITMAPINFOHEADER bmiHeader;
} WMVIDEOINFOHEADER;
// The DirectShow name of the same record, which the library uses.
typedef WMVIDEOINFOHEADER VIDEOINFOHEADER;
