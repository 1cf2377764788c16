#pragma once

#include <string>

#include "core/jni/JniTypes.h"

// The calls into the Java runtime, which keep <jni.h> out of the rest of the module. None leaves an exception pending
// or a local reference behind. In a build without Java there is never a VM.
namespace kelm::java {

/// How far the call of a method came.
enum class CallStatus {
    Done,
    NoClass,
    NoMethod,
    NoValue,  ///< The method threw or returned null.
};

/// The VM that `env` belongs to, or null.
[[nodiscard]] JavaVM* vmOf(JNIEnv* env);

/// The calling thread's environment, or null. A thread that has to be attached for this is detached when it ends.
[[nodiscard]] JNIEnv* attachCurrentThread(JavaVM* vm);

[[nodiscard]] jobject newGlobalRef(JNIEnv* env, jobject object);
void deleteGlobalRef(JNIEnv* env, jobject object);

/// Calls `Object method()` and lends its result to `receiver`.
[[nodiscard]] CallStatus callObjectMethod(JNIEnv* env, jobject object, const char* method,
                                          void (*receiver)(JNIEnv*, jobject));

/// Calls `String method()`. On success `text` receives the result in modified UTF-8.
[[nodiscard]] CallStatus callStringMethod(JNIEnv* env, jobject object, const char* method, std::string& text);

}  // namespace kelm::java
