#pragma once

// The JNI types that interfaces pass along without looking inside, declared as <jni.h> declares them. Android's
// header and the JDK's name the two structures differently.

#ifdef __ANDROID__
using JNIEnv = struct _JNIEnv;
using JavaVM = struct _JavaVM;
#else
using JNIEnv = struct JNIEnv_;
using JavaVM = struct JavaVM_;
#endif

using jobject = class _jobject*;
