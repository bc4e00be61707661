// What the JDK's jni.h leaves to the platform, for the Windows build (the
// host's JDK has only the Linux one): how JNI functions are exported and
// called, and the integer types of the sizes Java fixes. Native methods are
// stdcall, as the Windows JVM calls them.
#pragma once

#define JNIEXPORT __declspec(dllexport)
#define JNIIMPORT __declspec(dllimport)
#define JNICALL __stdcall

typedef int jint;
typedef long long jlong;
typedef signed char jbyte;
