// What a device context holds: the X drawable with its visual, a graphics
// context, and the clip rectangle.
#pragma once

#include "windows.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

struct gdi_device_context {
    Display* display;
    Drawable drawable;
    XVisualInfo visual;
    GC gc;
    RECT clip;  // in the drawable's coordinates; empty when right <= left or bottom <= top
};

RECT intersection(const RECT& a, const RECT& b);
bool isEmpty(const RECT& r);
