/*
 * Hands out JAWT's own Windows device context of a locked drawing surface, with its state saved
 * and its clip narrowed to the clip bounds of the paint's Graphics. ReleaseSurfaceDC restores that
 * saved state, so each context handed out must be released once.
 */
#include "surface_dc_w32.h"

#include <jawt_md.h>

#include <cstdint>

namespace {

// The clip bounds of a java.awt.Graphics, or false when it has none.
bool graphicsClip(JNIEnv* env, jobject graphics, RECT& clip)
{
    jclass graphicsClass = env->GetObjectClass(graphics);
    jmethodID getClipBounds = env->GetMethodID(graphicsClass, "getClipBounds", "()Ljava/awt/Rectangle;");
    jobject bounds = getClipBounds ? env->CallObjectMethod(graphics, getClipBounds) : nullptr;
    // This covers a missing method as well as a throwing call: both leave a Java exception
    // pending, which is cleared and taken as no clip.
    if (env->ExceptionCheck()) {
        env->ExceptionClear();
        return false;
    }
    if (!bounds)
        return false;
    jclass rectangle = env->GetObjectClass(bounds);
    const jint x = env->GetIntField(bounds, env->GetFieldID(rectangle, "x", "I"));
    const jint y = env->GetIntField(bounds, env->GetFieldID(rectangle, "y", "I"));
    const jint w = env->GetIntField(bounds, env->GetFieldID(rectangle, "width", "I"));
    const jint h = env->GetIntField(bounds, env->GetFieldID(rectangle, "height", "I"));
    // Summed in 64 bits so that a large width does not wrap in int.
    clip = RECT{x, y, LONG(std::int64_t(x) + w), LONG(std::int64_t(y) + h)};
    return true;
}

} // namespace

HDC CreateSurfaceDC(JNIEnv* env, const JAWT_DrawingSurfaceInfo* surface, jobject graphics)
{
    if (!surface || !surface->platformInfo) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    HDC context = static_cast<const JAWT_Win32DrawingSurfaceInfo*>(surface->platformInfo)->hdc;
    if (!context) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    // JAWT's context already clips to the component; the paint's own area
    // narrows it for this paint only.
    if (SaveDC(context) == 0)
        return nullptr;
    // The saved state lets RestoreDC(-1), here or in ReleaseSurfaceDC, undo the narrowing.
    RECT painted;
    if (graphics && graphicsClip(env, graphics, painted) &&
        IntersectClipRect(context, painted.left, painted.top, painted.right, painted.bottom) == ERROR) {
        // Undoes the SaveDC before failing, so the context goes back unchanged.
        RestoreDC(context, -1);
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return context;
}

void ReleaseSurfaceDC(HDC context)
{
    RestoreDC(context, -1);
}
