// The native paint method of dorvan.kelto.NativePlayer: the frame in the
// object's fields (bitovi, sirina, visina, szpix) drawn into the component's
// drawing surface at its top-left corner, within the area being painted.
// No native exception leaves: every failure releases what it holds and ends
// in a Java exception.
#include "dib_from_frame.h"
#include "util_w32.h"

#ifdef _WIN32
#include "surface_dc_w32.h"
#else
#include <gdi_jawt.h>

// The GDI layer's context over an X drawable is the painter's own.
inline void ReleaseSurfaceDC(HDC context) { DeleteDC(context); }
#endif

#include <jawt.h>
#include <jni.h>

#include <cstdint>
#include <exception>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// A failure that becomes a Java exception of the named class.
struct PaintFailure {
    // The JNI name of the exception class, with slashes, as FindClass takes it.
    const char* javaClass;
    std::string message;
};

// Raised when the object's fields do not hold a drawable frame; it becomes an
// IllegalArgumentException.
[[noreturn]] void refuse(const std::string& what)
{
    throw PaintFailure{"java/lang/IllegalArgumentException", "glimra iscrtajSe - " + what};
}

// Raised when the drawing surface or its device context cannot be had or drawn on; it becomes an
// IllegalStateException.
[[noreturn]] void surfaceFails(const std::string& what)
{
    throw PaintFailure{"java/lang/IllegalStateException", "glimra iscrtajSe - " + what};
}

jfieldID fieldOf(JNIEnv* env, jobject self, const char* name, const char* signature)
{
    jfieldID id = env->GetFieldID(env->GetObjectClass(self), name, signature);
    if (!id) {
        // A failed GetFieldID leaves a Java error pending, and clearing it lets the later ThrowNew
        // raise this failure's own exception instead.
        env->ExceptionClear();
        refuse(std::string("no field ") + name);
    }
    return id;
}

// The frame of the fields as a bottom-up, blue-first bitmap with padded rows;
// width and height receive its size.
std::vector<unsigned char> frameBitmap(JNIEnv* env, jobject self, int& width, int& height)
{
    // Every field is looked up before any value is checked, so a missing field is reported first.
    auto bitovi = static_cast<jbyteArray>(env->GetObjectField(self, fieldOf(env, self, "bitovi", "[B")));
    width = env->GetIntField(self, fieldOf(env, self, "sirina", "I"));
    height = env->GetIntField(self, fieldOf(env, self, "visina", "I"));
    const jint szpix = env->GetIntField(self, fieldOf(env, self, "szpix", "I"));
    if (!bitovi)
        refuse("bitovi is null");
    if (szpix != 3)
        refuse("pixels of " + std::to_string(szpix) + " bytes cannot be drawn, only of 3");
    if (width < 0 || height < 0)
        refuse("a frame of " + std::to_string(width) + " x " + std::to_string(height) + " pixels");
    // This is counted in 64 bits so that width times height times 3 cannot wrap before it is
    // compared with the array length.
    const std::int64_t rowBytes = std::int64_t(width) * szpix;
    const jsize length = env->GetArrayLength(bitovi);
    // For example, 5 x 2 pixels need 30 bytes; a longer array is accepted and its tail is ignored.
    if (rowBytes * height > length)
        refuse("bitovi holds " + std::to_string(length) + " bytes, a frame of " + std::to_string(width) + " x " +
               std::to_string(height) + " pixels needs " + std::to_string(rowBytes * height));

    const std::size_t stride = dibRowBytes(width);
    std::vector<unsigned char> bitmap(stride * std::size_t(height));
    // Each packed source row lands at the start of a padded row: for width 5, row 1 is read from
    // byte 15 and written at byte 16, which leaves one padding byte per row.
    for (int row = 0; row < height; ++row)
        env->GetByteArrayRegion(bitovi, jsize(row * rowBytes), jsize(rowBytes),
                                reinterpret_cast<jbyte*>(bitmap.data() + row * stride));
    turnIntoDib(bitmap, width, height);
    return bitmap;
}

// The drawing surface of a component, locked, with its info, for one paint.
class LockedSurface {
public:
    LockedSurface(JNIEnv* env, jobject component)
    {
        awt_.version = 0x10003;  // JAWT 1.3
        if (JAWT_GetAWT(env, &awt_) == JNI_FALSE)
            surfaceFails("JAWT_GetAWT failed");
        surface_ = awt_.GetDrawingSurface(env, component);
        if (!surface_)
            surfaceFails("no drawing surface");
        const jint lock = surface_->Lock(surface_);
        // A throwing constructor never reaches the destructor, so each failure path releases by
        // hand what it has already taken.
        if (lock & JAWT_LOCK_ERROR) {
            awt_.FreeDrawingSurface(surface_);
            surfaceFails("the drawing surface cannot be locked");
        }
        info_ = surface_->GetDrawingSurfaceInfo(surface_);
        if (!info_) {
            surface_->Unlock(surface_);
            awt_.FreeDrawingSurface(surface_);
            surfaceFails("no drawing surface info");
        }
    }
    // Releases in the reverse order of taking: first the info, then the lock, then the surface.
    ~LockedSurface()
    {
        surface_->FreeDrawingSurfaceInfo(info_);
        surface_->Unlock(surface_);
        awt_.FreeDrawingSurface(surface_);
    }
    LockedSurface(const LockedSurface&) = delete;
    LockedSurface& operator=(const LockedSurface&) = delete;

    const JAWT_DrawingSurfaceInfo* info() const { return info_; }

private:
    JAWT awt_{};
    JAWT_DrawingSurface* surface_ = nullptr;
    JAWT_DrawingSurfaceInfo* info_ = nullptr;
};

class SurfaceContext {
public:
    SurfaceContext(JNIEnv* env, const LockedSurface& surface, jobject graphics)
        : context_(CreateSurfaceDC(env, surface.info(), graphics))
    {
        if (!context_)
            surfaceFails("no device context for the drawing surface (error " + std::to_string(GetLastError()) + ")");
    }
    ~SurfaceContext() { ReleaseSurfaceDC(context_); }
    SurfaceContext(const SurfaceContext&) = delete;
    SurfaceContext& operator=(const SurfaceContext&) = delete;

    HDC get() const { return context_; }

private:
    HDC context_;
};

void paint(JNIEnv* env, jobject self, jobject graphics)
{
    int width = 0, height = 0;
    const std::vector<unsigned char> bitmap = frameBitmap(env, self, width, height);
    // An empty frame draws nothing and needs no surface lock.
    if (width == 0 || height == 0)
        return;
    LockedSurface surface(env, self);
    // The context is declared after the surface, so it is destroyed first and restores its clip
    // before the surface info is freed.
    SurfaceContext context(env, surface, graphics);
    try {
        // Drawn at the component's origin, with 3-byte pixels.
        util_w32::drawDIBits(context.get(), bitmap.data(), width, height, 3, 0, 0);
    } catch (const std::exception& e) {
        // Rethrown as a PaintFailure, so the context and the surface are released while unwinding
        // and Java sees an IllegalStateException.
        surfaceFails(e.what());
    }
}

void throwJava(JNIEnv* env, const char* javaClass, const char* message)
{
    jclass exceptionClass = env->FindClass(javaClass);
    // When FindClass fails it leaves its own exception pending, so the call still returns to Java
    // with one.
    if (exceptionClass)
        env->ThrowNew(exceptionClass, message);
}

} // namespace

extern "C" JNIEXPORT void JNICALL Java_dorvan_kelto_NativePlayer_iscrtajSe(JNIEnv* env, jobject self, jobject graphics)
{
    try {
        paint(env, self, graphics);
    } catch (const PaintFailure& failure) {
        throwJava(env, failure.javaClass, failure.message.c_str());
    } catch (const std::bad_alloc&) {
        throwJava(env, "java/lang/OutOfMemoryError", "glimra iscrtajSe - no memory for the frame's bitmap");
    } catch (const std::exception& e) {
        throwJava(env, "java/lang/IllegalStateException", e.what());
    } catch (...) {
        throwJava(env, "java/lang/IllegalStateException", "glimra iscrtajSe - unknown failure");
    }
}
