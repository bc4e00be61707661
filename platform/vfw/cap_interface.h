// The capture window interface (AVICAP) and the window functions it is
// driven with, included by vfw.h.
//
// A capture window is a handle in this layer's window table, not a window on
// a screen: IsWindow tells whether it still exists, SetWindowTextA sets a
// title that GetWindowTextA reads back, SetWindowPos and GetWindowRect keep
// its rectangle. It is driven by SendMessageA with the WM_CAP_ messages
// below; a message to a handle that is no window answers 0.
//
// The capture drivers are Video4Linux2 devices: driver index N is
// /dev/videoN. WM_CAP_DRIVER_CONNECT opens it and answers FALSE unless it
// can capture video in a picture format the layer converts (YUYV, UYVY,
// RGB24, BGR24, GREY, MJPEG, JPEG). Frames are delivered as the rows of a
// device-independent bitmap: bottom row first, each row padded to a multiple
// of 4 bytes, 24 and 32 bits blue first, 8 bits grey levels (with the grey
// palette), 16 bits packed by the format's bit-field masks (5-5-5 for BI_RGB).
//
//   WM_CAP_GET_VIDEOFORMAT  the format block of what is delivered: at
//       connection the device's own size, 24 bits (8 bits with the grey
//       palette for a grey device). With lParam 0 it answers the block's
//       size; otherwise it copies at most wParam bytes and answers the size.
//   WM_CAP_SET_VIDEOFORMAT  a block (wParam bytes): BI_RGB with 8 bits (the
//       256-level grey palette), 16, 24 or 32 bits, or BI_BITFIELDS with 16
//       bits and three masks after the header, a positive height. The
//       device must deliver exactly that width and height in one of its
//       formats (VIDIOC_TRY_FMT, then VIDIOC_S_FMT); otherwise the message
//       answers FALSE, reports why through the error callback and leaves
//       the format as it was.
//   WM_CAP_GRAB_FRAME_NOSTOP (and WM_CAP_GRAB_FRAME)  takes the newest frame
//       of the device (memory-mapped streaming, or read() where that is all
//       it offers), converts it and calls the frame callback with its
//       VIDEOHDR before the message returns. The header's data stays valid
//       until the next grab, format change or disconnection of the window.
//       A frame that cannot be taken or converted answers FALSE and goes to
//       the error callback; the frame callback is not called.
//
// The status callback hears what the driver is doing (streaming started),
// the error callback every failure, each with an IDS_CAP_ number and a text.
// Callbacks run on the caller's thread, inside the message that causes them.
#pragma once

#include "windef.h"

#include <cstdint>

typedef std::intptr_t LRESULT;
typedef std::uintptr_t WPARAM;
typedef std::intptr_t LPARAM;
typedef std::uintptr_t DWORD_PTR;
typedef struct HWND__* HWND;

#define WM_USER 0x0400
#define WM_CAP_START WM_USER
#define WM_CAP_SET_CALLBACK_ERRORA (WM_CAP_START + 2)    // 0, CAPERRORCALLBACKA (0 removes)
#define WM_CAP_SET_CALLBACK_STATUSA (WM_CAP_START + 3)   // 0, CAPSTATUSCALLBACKA (0 removes)
#define WM_CAP_SET_CALLBACK_FRAME (WM_CAP_START + 5)     // 0, CAPVIDEOCALLBACK (0 removes)
#define WM_CAP_DRIVER_CONNECT (WM_CAP_START + 10)        // driver index, 0
#define WM_CAP_DRIVER_DISCONNECT (WM_CAP_START + 11)     // 0, 0
#define WM_CAP_DRIVER_GET_CAPS (WM_CAP_START + 14)       // record size, LPCAPDRIVERCAPS
#define WM_CAP_DLG_VIDEOSOURCE (WM_CAP_START + 42)       // 0, 0; FALSE: no driver here has a dialog
#define WM_CAP_GET_VIDEOFORMAT (WM_CAP_START + 44)       // buffer size, buffer (or 0)
#define WM_CAP_SET_VIDEOFORMAT (WM_CAP_START + 45)       // block size, format block
#define WM_CAP_GET_STATUS (WM_CAP_START + 54)            // record size, LPCAPSTATUS
#define WM_CAP_GRAB_FRAME (WM_CAP_START + 60)            // 0, 0
#define WM_CAP_GRAB_FRAME_NOSTOP (WM_CAP_START + 61)     // 0, 0

// Window styles and SetWindowPos flags.
#define WS_CHILD 0x40000000L
#define WS_VISIBLE 0x10000000L
#define SWP_NOSIZE 0x0001
#define SWP_NOMOVE 0x0002
#define SWP_NOZORDER 0x0004
#define SWP_NOACTIVATE 0x0010

// Numbers passed to the status and error callbacks.
#define IDS_CAP_INFO 401
#define IDS_CAP_OUTOFMEM 402
#define IDS_CAP_DRIVER_ERROR 418
#define IDS_CAP_VIDEO_OPEN_ERROR 424
#define IDS_CAP_VIDEO_SIZE_ERROR 428
#define IDS_CAP_NO_FRAME_CAP_ERROR 434
#define IDS_CAP_STAT_CAP_INIT 502

// What the driver can do, 44 bytes. The handle fields are those of the
// 32-bit system (4 bytes each); no driver here has such handles: they are 0.
typedef struct tagCapDriverCaps {
    UINT wDeviceIndex;
    BOOL fHasOverlay;
    BOOL fHasDlgVideoSource;
    BOOL fHasDlgVideoFormat;
    BOOL fHasDlgVideoDisplay;
    BOOL fCaptureInitialized;
    BOOL fDriverSuppliesPalettes;
    DWORD hVideoIn;
    DWORD hVideoOut;
    DWORD hVideoExtIn;
    DWORD hVideoExtOut;
} CAPDRIVERCAPS, *LPCAPDRIVERCAPS;

typedef struct tagPOINT {
    LONG x;
    LONG y;
} POINT;

// The state of the capture window, 76 bytes; the palette handle is 4 bytes
// as on the 32-bit system, and 0.
typedef struct tagCapStatus {
    UINT uiImageWidth;
    UINT uiImageHeight;
    BOOL fLiveWindow;
    BOOL fOverlayWindow;
    BOOL fScale;
    POINT ptScroll;
    BOOL fUsingDefaultPalette;
    BOOL fAudioHardware;
    BOOL fCapFileExists;
    DWORD dwCurrentVideoFrame;  // frames grabbed since connection
    DWORD dwCurrentVideoFramesDropped;
    DWORD dwCurrentWaveSamples;
    DWORD dwCurrentTimeElapsedMS;
    DWORD hPalCurrent;
    BOOL fCapturingNow;
    DWORD dwReturn;
    UINT wNumVideoAllocated;  // the device's frame buffers in use
    UINT wNumAudioAllocated;
} CAPSTATUS, *LPCAPSTATUS;

// One delivered frame.
typedef struct videohdr_tag {
    LPBYTE lpData;
    DWORD dwBufferLength;
    DWORD dwBytesUsed;
    DWORD dwTimeCaptured;  // milliseconds since the first frame of this format
    DWORD_PTR dwUser;
    DWORD dwFlags;
    DWORD_PTR dwReserved[4];
} VIDEOHDR, *LPVIDEOHDR;

#define VHDR_DONE 0x00000001
#define VHDR_PREPARED 0x00000002
#define VHDR_INQUEUE 0x00000004
#define VHDR_KEYFRAME 0x00000008

static_assert(sizeof(CAPDRIVERCAPS) == 44, "CAPDRIVERCAPS is 44 bytes");
static_assert(sizeof(CAPSTATUS) == 76, "CAPSTATUS is 76 bytes");

// The calling convention of callbacks, which on 32-bit Windows is not the C one.
#define CALLBACK

typedef LRESULT(CALLBACK* CAPSTATUSCALLBACKA)(HWND hWnd, int nID, LPCSTR lpsz);
typedef LRESULT(CALLBACK* CAPERRORCALLBACKA)(HWND hWnd, int nID, LPCSTR lpsz);
typedef LRESULT(CALLBACK* CAPVIDEOCALLBACK)(HWND hWnd, LPVIDEOHDR lpVHdr);

extern "C" {

// A capture window, not yet connected to a driver; null when the parent is
// given but no window, or the process already holds capWindowQuota windows.
HWND capCreateCaptureWindowA(LPCSTR lpszWindowName, DWORD dwStyle, int x, int y, int nWidth, int nHeight,
                             HWND hwndParent, int nID);
BOOL IsWindow(HWND hWnd);
LRESULT SendMessageA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam);
// hWndInsertAfter is ignored: windows here have no stacking order.
BOOL SetWindowPos(HWND hWnd, HWND hWndInsertAfter, int X, int Y, int cx, int cy, UINT uFlags);
BOOL SetWindowTextA(HWND hWnd, LPCSTR lpString);
// Copies at most nMaxCount - 1 characters and a zero; answers the number copied.
int GetWindowTextA(HWND hWnd, LPSTR lpString, int nMaxCount);
BOOL GetWindowRect(HWND hWnd, RECT* lpRect);
// Disconnects the driver and removes the window from the table.
BOOL DestroyWindow(HWND hWnd);
// Why the calling thread's last message to a capture window failed, as the
// error callback is told ("" when it did not fail); also for a window that
// has no error callback yet, as before its driver connects.
LPCSTR capGetLastErrorText(void);

} // extern "C"

// How many windows one process may hold, as the system's per-process limit.
constexpr int capWindowQuota = 10000;
