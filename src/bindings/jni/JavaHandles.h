#pragma once

#include <jni.h>

#include <cstdint>

namespace kelm::java {

// Java knows a native object by its address, and 0 is null.

[[nodiscard]] inline jlong handleOf(void* object) {
    return static_cast<jlong>(reinterpret_cast<uintptr_t>(object));
}

template <typename T>
[[nodiscard]] T* objectOf(jlong handle) {
    return reinterpret_cast<T*>(static_cast<uintptr_t>(handle));
}

}  // namespace kelm::java
