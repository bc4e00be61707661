// A device context over an X11 drawable of a TrueColor visual, clipped to
// one rectangle of the drawable's coordinates.
#pragma once

#include "windows.h"

#include <X11/Xlib.h>

// Null, with the reason in GetLastError, when the visual is not TrueColor
// or not found.
HDC CreateDrawableDC(Display* display, Drawable drawable, VisualID visual, int depth, const RECT& clip);
