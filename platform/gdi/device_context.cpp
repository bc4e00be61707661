/*
 * Builds and frees device contexts over X11 drawables and reports their clip. CreateDrawableDC
 * accepts a visual only when the first match for its id is TrueColor with the given depth. It then
 * allocates the context and its graphics context, freeing whatever it already holds when a later
 * step fails. DeleteDC frees the graphics context, then the context. intersection and isEmpty are
 * the rectangle helpers the other GDI calls share.
 */
#include "device_context.h"
#include "gdi_x11.h"

#include <algorithm>
#include <new>

RECT intersection(const RECT& a, const RECT& b)
{
    // Larger left and top, smaller right and bottom: disjoint inputs give an inverted rectangle,
    // e.g. {0,0,10,10} and {20,0,30,10} give {20,0,10,10}, which isEmpty reports as empty.
    return RECT{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                std::min(a.bottom, b.bottom)};
}

bool isEmpty(const RECT& r)
{
    return r.right <= r.left || r.bottom <= r.top;
}

HDC CreateDrawableDC(Display* display, Drawable drawable, VisualID visual, int depth, const RECT& clip)
{
    if (!display || !drawable) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    XVisualInfo wanted{};
    wanted.visualid = visual;
    int found = 0;
    XVisualInfo* infos = XGetVisualInfo(display, VisualIDMask, &wanted, &found);
    // Pixels are later built from this visual's channel masks, so anything but a TrueColor visual
    // of the asked depth is refused.
    if (!infos || found < 1 || infos[0].c_class != TrueColor || infos[0].depth != depth) {
        if (infos)
            XFree(infos);
        SetLastError(ERROR_NOT_SUPPORTED);
        return nullptr;
    }
    auto* context = new (std::nothrow) gdi_device_context{display, drawable, infos[0], nullptr, clip};
    // The context holds its own copy of infos[0], so the list can be freed at once.
    XFree(infos);
    if (!context) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    context->gc = XCreateGC(display, drawable, 0, nullptr);
    if (!context->gc) {
        delete context;
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    return context;
}

BOOL DeleteDC(HDC context)
{
    if (!context)
        return 0;
    XFreeGC(context->display, context->gc);
    delete context;
    return 1;
}

int GetClipBox(HDC context, RECT* box)
{
    if (!context || !box)
        return ERROR;
    *box = context->clip;
    if (isEmpty(*box)) {
        *box = RECT{0, 0, 0, 0};
        return NULLREGION;
    }
    return SIMPLEREGION;
}
