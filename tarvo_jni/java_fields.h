// Access to the fields of Java objects by name, and the exception every
// failure of the binding itself ends in. Fields are looked up on every call;
// nothing is cached between calls.
#pragma once

#include <jni.h>

// Writes "Throwing java exception", then the message, to the standard error
// stream and raises a Java exception of the class "Exception" carrying the
// message. When that class cannot be found, the NoClassDefFoundError of the
// failed lookup is what the caller receives.
void javaThrow(JNIEnv* env, const char* message);

// The id of the named field of the object's class; null, with the exception
// "tarvo javaGetFieldId: inexistent field" raised, when the class lacks it.
jfieldID javaGetFieldId(JNIEnv* env, jobject object, const char* name, const char* signature);

// The value of the named int field; false, with the exception raised, when
// the class lacks the field.
bool javaGetIntField(JNIEnv* env, jobject object, const char* name, jint& value);

// Stores into the named int field; false, with the exception raised, when the
// class lacks the field.
bool javaSetIntField(JNIEnv* env, jobject object, const char* name, jint value);
