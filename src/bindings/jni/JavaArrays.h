#pragma once

#include <jni.h>

#include <cstddef>
#include <cstdint>
#include <span>

namespace kelm::java {

// Every array may be null, and no exception is ever left pending.

/// 0 for null.
[[nodiscard]] size_t lengthOf(JNIEnv* env, jarray array);

/// These copy from or to the start of the array. False, with nothing copied, if it is null or too short.
[[nodiscard]] bool readBytes(JNIEnv* env, jbyteArray array, std::span<uint8_t> values);
[[nodiscard]] bool readFloats(JNIEnv* env, jfloatArray array, std::span<float> values);
[[nodiscard]] bool writeFloats(JNIEnv* env, jfloatArray array, std::span<const float> values);

/// Null when the Java heap has no room.
[[nodiscard]] jbyteArray newByteArray(JNIEnv* env, std::span<const uint8_t> values);
[[nodiscard]] jfloatArray newFloatArray(JNIEnv* env, std::span<const float> values);

/// Reads a byte array for as long as it lives. It does not hold up the garbage collector, as a critical section would
/// for the length of a whole frame.
class ByteElements {
public:
    ByteElements(JNIEnv* env, jbyteArray array);
    ~ByteElements();

    ByteElements(const ByteElements&) = delete;
    ByteElements& operator=(const ByteElements&) = delete;

    /// False if the array is null or the runtime did not lend its elements; `bytes` is then empty.
    explicit operator bool() const { return elements_ != nullptr; }

    [[nodiscard]] std::span<const uint8_t> bytes() const {
        return {reinterpret_cast<const uint8_t*>(elements_), length_};
    }

private:
    JNIEnv* env_;
    jbyteArray array_;
    jbyte* elements_;
    size_t length_;
};

}  // namespace kelm::java
