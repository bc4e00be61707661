#include "java_fields.h"

#include <cstdio>

void javaThrow(JNIEnv* env, const char* message)
{
    // One write that allocates nothing: this also reports a failed allocation.
    std::fprintf(stderr, "Throwing java exception\n%s\n", message);
    jclass exceptionClass = env->FindClass("Exception");
    if (exceptionClass)
        env->ThrowNew(exceptionClass, message);
}

jfieldID javaGetFieldId(JNIEnv* env, jobject object, const char* name, const char* signature)
{
    jfieldID id = env->GetFieldID(env->GetObjectClass(object), name, signature);
    if (!id) {
        // GetFieldID leaves a NoSuchFieldError pending; the binding's own
        // exception replaces it (no JNI call may run with one pending).
        env->ExceptionClear();
        javaThrow(env, "tarvo javaGetFieldId: inexistent field");
    }
    return id;
}

bool javaGetIntField(JNIEnv* env, jobject object, const char* name, jint& value)
{
    jfieldID id = javaGetFieldId(env, object, name, "I");
    if (!id)
        return false;
    value = env->GetIntField(object, id);
    return true;
}

bool javaSetIntField(JNIEnv* env, jobject object, const char* name, jint value)
{
    jfieldID id = javaGetFieldId(env, object, name, "I");
    if (!id)
        return false;
    env->SetIntField(object, id, value);
    return true;
}
