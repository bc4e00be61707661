// The binding's getFrame when its temporary frame buffer cannot be had: the
// natives run against a JNI environment of our own and stand-in exports that
// report a frame of 1 GiB, while allocations of that size fail (an address
// space limit, or the sanitizer's allocation limit in the sanitizer build).
// The exception's text arrives, the library is not asked for the frame, and
// nothing is written.
#include <gtest/gtest.h>

#include <tarvo.h>

#include <jni.h>

#include <sys/resource.h>

#include <cstdint>
#include <cstring>
#include <string>

extern "C" JNIEXPORT jint JNICALL Java_dorvan_kelto_rovova_tarvo_TarvoInterface_ext_1tarvo_1getFrame(JNIEnv*, jobject,
                                                                                                     jobject);

namespace {

const std::int32_t hugeLine = 1 << 30;  // one row of 1 GiB
int frameCalls = 0;

// A JNI environment whose objects are tags: one receiver, one frame object
// with the fields bits (an array of the largest length) and msDayUtc.
struct FakeJni {
    static FakeJni* self;
    JNINativeInterface_ table{};
    JNIEnv_ env{};
    std::string thrown;
    int regionWrites = 0;
    int intWrites = 0;
    int tag[4] = {};

    FakeJni()
    {
        self = this;
        env.functions = &table;
        table.GetObjectClass = [](JNIEnv*, jobject) { return reinterpret_cast<jclass>(&self->tag[0]); };
        table.FindClass = [](JNIEnv*, const char* name) {
            return std::strcmp(name, "Exception") == 0 ? reinterpret_cast<jclass>(&self->tag[0]) : nullptr;
        };
        table.GetFieldID = [](JNIEnv*, jclass, const char* name, const char*) {
            return reinterpret_cast<jfieldID>(name[0] == 'b' ? 1 : name[0] == 'm' ? 2 : 3);
        };
        table.GetObjectField = [](JNIEnv*, jobject, jfieldID) { return reinterpret_cast<jobject>(&self->tag[1]); };
        table.GetArrayLength = [](JNIEnv*, jarray) -> jsize { return 0x7fffffff; };
        table.GetIntField = [](JNIEnv*, jobject, jfieldID) -> jint { return 0; };
        table.SetIntField = [](JNIEnv*, jobject, jfieldID, jint) { ++self->intWrites; };
        table.SetByteArrayRegion = [](JNIEnv*, jbyteArray, jsize, jsize, const jbyte*) { ++self->regionWrites; };
        table.ThrowNew = [](JNIEnv*, jclass, const char* message) -> jint {
            self->thrown = message;
            return 0;
        };
        table.ExceptionClear = [](JNIEnv*) {};
    }
    jobject receiver() { return reinterpret_cast<jobject>(&tag[2]); }
    jobject frame() { return reinterpret_cast<jobject>(&tag[3]); }
};
FakeJni* FakeJni::self = nullptr;

} // namespace

// Stand-ins for the library's exports: a source of one frame of 1 GiB.
extern "C" {
int32_t ext_tarvo_createVSFile(const char*) { return 0; }
int32_t ext_tarvo_createVSGrab(const char*) { return -1; }
int32_t ext_tarvo_destroy(int32_t) { return 0; }
int32_t ext_tarvo_getFmt(int32_t, ext_tarvo_fmt* format)
{
    *format = ext_tarvo_fmt{hugeLine, 1, 1, hugeLine};
    return 0;
}
int32_t ext_tarvo_getFrame(int32_t, ext_tarvo_frame*)
{
    ++frameCalls;
    return 0;
}
int32_t ext_tarvo_seek(int32_t, int32_t) { return 0; }
int32_t ext_tarvo_tell(int32_t) { return 0; }
double ext_tarvo_fps(int32_t) { return 0.0; }
int32_t ext_tarvo_size(int32_t) { return 1; }
const char* ext_tarvo_type(int32_t) { return "fake"; }
const char* ext_tarvo_asciiDescriptor(int32_t) { return "fake"; }
}

TEST(JniFrameBuffer, FailedAllocationRaisesTheExceptionAndWritesNothing)
{
#if !defined(__SANITIZE_ADDRESS__)
    // Room for the test program, none for a gigabyte more.
    rlimit limit{};
    ASSERT_EQ(0, getrlimit(RLIMIT_AS, &limit));
    limit.rlim_cur = rlim_t(512) << 20;
    ASSERT_EQ(0, setrlimit(RLIMIT_AS, &limit));
#endif
    FakeJni jni;
    testing::internal::CaptureStderr();
    const jint result = Java_dorvan_kelto_rovova_tarvo_TarvoInterface_ext_1tarvo_1getFrame(&jni.env, jni.receiver(),
                                                                                           jni.frame());
    std::string err = testing::internal::GetCapturedStderr();
#if defined(__SANITIZE_ADDRESS__)
    // The sanitizer's allocator says first that it returns null.
    const std::string warning = "WARNING: AddressSanitizer failed to allocate 0x40000000 bytes\n";
    const std::size_t at = err.find(warning);
    ASSERT_NE(std::string::npos, at) << err;
    err.erase(0, at + warning.size());
#endif
    EXPECT_EQ(-1, result);
    EXPECT_EQ("tarvo ext_tarvo_getFrame: cannot allocate 1073741824 bytes", jni.thrown);
    EXPECT_EQ("Throwing java exception\ntarvo ext_tarvo_getFrame: cannot allocate 1073741824 bytes\n", err);
    EXPECT_EQ(0, frameCalls);
    EXPECT_EQ(0, jni.regionWrites);
    EXPECT_EQ(0, jni.intWrites);
}
