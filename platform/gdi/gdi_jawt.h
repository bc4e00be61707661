// A device context over a component's AWT drawing surface, as the painter's
// paint call sees it: its origin at the component's top-left corner, its clip
// the surface's clip rectangles within the area being painted (the clip of
// the paint call's Graphics; null for the whole surface).
#pragma once

#include "windows.h"

#include <jawt.h>
#include <jni.h>

// Null, with the reason in GetLastError, when the surface is not an X11
// drawable of a TrueColor visual. Release the context with DeleteDC before
// the surface info is freed.
HDC CreateSurfaceDC(JNIEnv* env, const JAWT_DrawingSurfaceInfo* surface, jobject graphics);
