// The device context of a component's AWT drawing surface on Windows, as the
// painter's paint call sees it: JAWT's own context of the surface, its clip
// narrowed to the area being painted (the clip of the paint call's Graphics;
// null for the whole surface).
#pragma once

#include <windows.h>

#include <jawt.h>
#include <jni.h>

// Null, with the reason in GetLastError, when the surface has no Windows
// info or context. The context is JAWT's: give it back with
// ReleaseSurfaceDC, which restores its clip, before the surface info is freed.
HDC CreateSurfaceDC(JNIEnv* env, const JAWT_DrawingSurfaceInfo* surface, jobject graphics);
void ReleaseSurfaceDC(HDC context);
