// The Windows part of a JAWT drawing surface's info (its platformInfo): the
// window, or the off-screen bitmap or its bits, that the component draws
// into, the device context to draw with and its palette. The context is
// JAWT's own, valid while the surface is locked.
#pragma once

#include <windows.h>

#include <jawt.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct jawt_Win32DrawingSurfaceInfo {
    union {
        HWND hwnd;
        HBITMAP hbitmap;
        void* pbits;
    };
    HDC hdc;
    HPALETTE hpalette;
} JAWT_Win32DrawingSurfaceInfo;

#ifdef __cplusplus
}
#endif
