// The native methods of dorvan.kelto.rovova.tarvo.TarvoInterface, each
// forwarding to the export of the same name. The binding keeps no state: the
// handle lives in the receiver's field "handle", formats and frames go into
// the fields of the objects passed in. Failures of the library arrive as its
// failure values and are passed on unchanged; only the binding's own
// failures raise Java exceptions (java_fields.h).
#include "java_fields.h"

#include <tarvo.h>

#include <jni.h>

#include <cstdint>
#include <memory>
#include <new>
#include <string>

namespace {

// The name's characters, copied before the library sees them; false, with the
// exception raised, for a null string or a failed conversion.
bool copyName(JNIEnv* env, jstring name, std::string& copy)
{
    const char* chars = name ? env->GetStringUTFChars(name, nullptr) : nullptr;
    if (!chars) {
        env->ExceptionClear();  // the OutOfMemoryError of a failed conversion, if any
        javaThrow(env, "tarvo ctor: illegal string argument");
        return false;
    }
    try {
        copy = chars;
    } catch (...) {
        env->ReleaseStringUTFChars(name, chars);
        throw;
    }
    env->ReleaseStringUTFChars(name, chars);
    return true;
}

bool handleOf(JNIEnv* env, jobject receiver, jint& handle)
{
    return javaGetIntField(env, receiver, "handle", handle);
}

bool refuseNull(JNIEnv* env, jobject object, const char* message)
{
    if (object)
        return false;
    javaThrow(env, message);
    return true;
}

// Runs a native method's body; a failed allocation of the binding's own (a
// name's copy, a message) ends in the exception instead of leaving the method.
template <class Result, class Body>
Result guarded(JNIEnv* env, Result failure, Body body)
{
    try {
        return body();
    } catch (const std::bad_alloc&) {
        javaThrow(env, "tarvo: out of memory");
    }
    return failure;
}

std::string frameMessage(const char* what, std::int64_t bytes)
{
    return std::string("tarvo ext_tarvo_getFrame: ") + what + " " + std::to_string(bytes) + " bytes";
}

} // namespace

extern "C" {

JNIEXPORT jint JNICALL Java_dorvan_kelto_rovova_tarvo_TarvoInterface_ext_1tarvo_1createVSFile(JNIEnv* env, jobject,
                                                                                              jstring name)
{
    return guarded<jint>(env, -1, [&]() -> jint {
        std::string copy;
        if (!copyName(env, name, copy))
            return -1;
        return ext_tarvo_createVSFile(copy.c_str());
    });
}

JNIEXPORT jint JNICALL Java_dorvan_kelto_rovova_tarvo_TarvoInterface_ext_1tarvo_1createVSGrab(JNIEnv* env, jobject,
                                                                                              jstring name)
{
    return guarded<jint>(env, -1, [&]() -> jint {
        std::string copy;
        if (!copyName(env, name, copy))
            return -1;
        return ext_tarvo_createVSGrab(copy.c_str());
    });
}

JNIEXPORT jint JNICALL Java_dorvan_kelto_rovova_tarvo_TarvoInterface_ext_1tarvo_1destroy(JNIEnv* env, jobject self)
{
    jint handle;
    return handleOf(env, self, handle) ? ext_tarvo_destroy(handle) : -1;
}

// The four fields are written only when the library answers; on failure the
// format object keeps what it held.
JNIEXPORT jint JNICALL Java_dorvan_kelto_rovova_tarvo_TarvoInterface_ext_1tarvo_1getFormat(JNIEnv* env, jobject self,
                                                                                           jobject format)
{
    if (refuseNull(env, format, "tarvo ext_tarvo_getFormat: null format object"))
        return -1;
    jint handle;
    if (!handleOf(env, self, handle))
        return -1;
    ext_tarvo_fmt answer{};
    const jint result = ext_tarvo_getFmt(handle, &answer);
    if (result != 0)
        return result;
    if (javaSetIntField(env, format, "width", answer.width) && javaSetIntField(env, format, "height", answer.height) &&
        javaSetIntField(env, format, "szPixel", answer.szPixel))
        javaSetIntField(env, format, "szLine", answer.szLine);
    return result;
}

// The library writes szLine x height bytes of the frame it delivers and
// cannot be told the size of the caller's buffer. So the format query comes
// first: it fetches the frame at the position, which the frame request then
// hands out as it is, and a byte array too short for it is refused before
// anything is written. On any failure the frame object keeps what it held.
JNIEXPORT jint JNICALL Java_dorvan_kelto_rovova_tarvo_TarvoInterface_ext_1tarvo_1getFrame(JNIEnv* env, jobject self,
                                                                                          jobject frame)
{
    return guarded<jint>(env, -1, [&]() -> jint {
        if (refuseNull(env, frame, "tarvo ext_tarvo_getFrame: null frame object"))
            return -1;
        jfieldID bitsId = javaGetFieldId(env, frame, "bits", "[B");
        if (!bitsId)
            return -1;
        auto bits = static_cast<jbyteArray>(env->GetObjectField(frame, bitsId));
        if (refuseNull(env, bits, "tarvo ext_tarvo_getFrame: null bits array"))
            return -1;
        const jsize length = env->GetArrayLength(bits);
        jfieldID stampId = javaGetFieldId(env, frame, "msDayUtc", "I");
        if (!stampId)
            return -1;
        jint handle;
        if (!handleOf(env, self, handle))
            return -1;

        ext_tarvo_fmt format{};
        if (ext_tarvo_getFmt(handle, &format) != 0)
            return -1;
        const std::int64_t bytes = std::int64_t(format.szLine) * format.height;
        if (bytes < 0 || bytes > length) {
            const std::string needs = ", the frame needs " + std::to_string(bytes) + " bytes";
            javaThrow(env, (frameMessage("bits holds", length) + needs).c_str());
            return -1;
        }
        std::unique_ptr<unsigned char[]> buffer(new (std::nothrow) unsigned char[bytes > 0 ? bytes : 1]);
        if (!buffer) {
            javaThrow(env, frameMessage("cannot allocate", bytes).c_str());
            return -1;
        }
        ext_tarvo_frame record{buffer.get(), 0};
        const jint result = ext_tarvo_getFrame(handle, &record);
        if (result != 0)
            return result;
        env->SetByteArrayRegion(bits, 0, static_cast<jsize>(bytes), reinterpret_cast<const jbyte*>(buffer.get()));
        env->SetIntField(frame, stampId, record.msDayUtc);
        return result;
    });
}

JNIEXPORT jint JNICALL Java_dorvan_kelto_rovova_tarvo_TarvoInterface_ext_1tarvo_1seek(JNIEnv* env, jobject self,
                                                                                      jint position)
{
    jint handle;
    return handleOf(env, self, handle) ? ext_tarvo_seek(handle, position) : -1;
}

JNIEXPORT jint JNICALL Java_dorvan_kelto_rovova_tarvo_TarvoInterface_ext_1tarvo_1tell(JNIEnv* env, jobject self)
{
    jint handle;
    return handleOf(env, self, handle) ? ext_tarvo_tell(handle) : -1;
}

JNIEXPORT jdouble JNICALL Java_dorvan_kelto_rovova_tarvo_TarvoInterface_ext_1tarvo_1fps(JNIEnv* env, jobject self)
{
    jint handle;
    return handleOf(env, self, handle) ? ext_tarvo_fps(handle) : 0.0;
}

JNIEXPORT jint JNICALL Java_dorvan_kelto_rovova_tarvo_TarvoInterface_ext_1tarvo_1size(JNIEnv* env, jobject self)
{
    jint handle;
    return handleOf(env, self, handle) ? ext_tarvo_size(handle) : 0;
}

JNIEXPORT jstring JNICALL Java_dorvan_kelto_rovova_tarvo_TarvoInterface_ext_1tarvo_1type(JNIEnv* env, jobject self)
{
    jint handle;
    return handleOf(env, self, handle) ? env->NewStringUTF(ext_tarvo_type(handle)) : nullptr;
}

JNIEXPORT jstring JNICALL Java_dorvan_kelto_rovova_tarvo_TarvoInterface_ext_1tarvo_1asciiDescriptor(JNIEnv* env,
                                                                                                   jobject self)
{
    jint handle;
    return handleOf(env, self, handle) ? env->NewStringUTF(ext_tarvo_asciiDescriptor(handle)) : nullptr;
}

} // extern "C"
