#pragma once

#include <jni.h>

namespace kelm::java {

/// The result of a JNI call; null when the call raised an exception, which is dropped.
template <typename Pointer>
[[nodiscard]] Pointer unlessThrown(JNIEnv* env, Pointer result) {
    if (!env->ExceptionCheck()) return result;
    env->ExceptionClear();
    return nullptr;
}

}  // namespace kelm::java
