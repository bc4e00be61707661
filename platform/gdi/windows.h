// The Windows base types, the last-error code and GDI (wingdi.h), as far as
// the painter uses them. Device contexts draw into X11 drawables
// (gdi_x11.h, gdi_jawt.h).
#pragma once

#include <cstdint>

typedef int BOOL;
typedef std::uint8_t BYTE;
typedef std::uint16_t WORD;
typedef std::uint32_t DWORD;
typedef std::int32_t LONG;
typedef unsigned int UINT;

typedef struct tagRECT {
    LONG left;
    LONG top;
    LONG right;
    LONG bottom;
} RECT;

enum : DWORD {
    ERROR_SUCCESS = 0,
    ERROR_INVALID_HANDLE = 6,
    ERROR_NOT_ENOUGH_MEMORY = 8,
    ERROR_NOT_SUPPORTED = 50,
    ERROR_INVALID_PARAMETER = 87,
};

// The code of the calling thread's last failure; calls that succeed leave it as it was.
DWORD GetLastError();
void SetLastError(DWORD code);

#include "wingdi.h"
