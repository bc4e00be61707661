/*
 * Makes a device context for one paint of a JAWT X11 drawing surface. The surface's clip
 * rectangles are moved from the parent's coordinates into the component's and merged into one
 * bounding box. That box is then cut to the Graphics clip when the Graphics gives one. The
 * display, drawable, visual id and depth come from the surface's X11 info, and CreateDrawableDC
 * checks the visual.
 */
#include "device_context.h"
#include "gdi_jawt.h"
#include "gdi_x11.h"

#include <jawt_md.h>

#include <algorithm>

namespace {

// The clip bounds of a java.awt.Graphics, or false when it has none.
bool graphicsClip(JNIEnv* env, jobject graphics, RECT& clip)
{
    jclass graphicsClass = env->GetObjectClass(graphics);
    jmethodID getClipBounds = env->GetMethodID(graphicsClass, "getClipBounds", "()Ljava/awt/Rectangle;");
    // Without the method, bounds stays null and the Graphics adds no clip.
    jobject bounds = getClipBounds ? env->CallObjectMethod(graphics, getClipBounds) : nullptr;
    // The Java exception is cleared so later JNI calls still work; the paint is then clipped by
    // the surface alone.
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
    // Adds width and height in 64 bits before narrowing to LONG.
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
    const auto* x11 = static_cast<const JAWT_X11DrawingSurfaceInfo*>(surface->platformInfo);
    // The surface's bounds and clip are in the coordinates of the component's
    // parent; the drawable is the component's own window.
    const JAWT_Rectangle& bounds = surface->bounds;
    // With no non-empty surface rectangles the clip stays empty and nothing is drawn.
    RECT clip{0, 0, 0, 0};
    for (jint i = 0; i < surface->clipSize; ++i) {
        const JAWT_Rectangle& r = surface->clip[i];
        // Surface bounds at x 100 and a clip rectangle at x 120, width 50 give left 20, right 70.
        const RECT part{r.x - bounds.x, r.y - bounds.y, r.x - bounds.x + r.width, r.y - bounds.y + r.height};
        if (isEmpty(part))
            continue;
        // Merging takes the bounding box, so gaps between clip rectangles become drawable.
        clip = isEmpty(clip) ? part
                             : RECT{std::min(clip.left, part.left), std::min(clip.top, part.top),
                                    std::max(clip.right, part.right), std::max(clip.bottom, part.bottom)};
    }
    RECT painted;
    if (graphics && graphicsClip(env, graphics, painted))
        clip = intersection(clip, painted);
    return CreateDrawableDC(x11->display, x11->drawable, x11->visualID, x11->depth, clip);
}
