/*
 * Copies bytes and floats between Java arrays and native spans, creates Java arrays, and lends out
 * a byte array's elements for a scope. Reads, writes and the filling of new arrays go through one
 * length-checked copy. A failed allocation reaches that copy as null, which makes it return false
 * and the caller return null.
 */
#include "bindings/jni/JavaArrays.h"

#include <utility>

#include "core/jni/UnlessThrown.h"

namespace kelm::java {
namespace {

/// Calls one of the runtime's functions that copy a region of an array, for as many elements as `values` has.
template <typename Array, typename Element>
bool copyRegion(JNIEnv* env, void (JNIEnv::*copy)(Array, jsize, jsize, Element*), Array array,
                std::span<Element> values) {
    // Checking the length first keeps the runtime from throwing an out-of-bounds exception. For a
    // span of 4, an array of 6 passes and only its first 4 elements take part.
    if (!array || lengthOf(env, array) < values.size()) return false;
    if (!values.empty()) (env->*copy)(array, 0, static_cast<jsize>(values.size()), values.data());
    return true;
}

template <typename Array>
Array newArray(JNIEnv* env, Array (JNIEnv::*create)(jsize), size_t length) {
    // A jsize is a signed 32-bit number, so a length of 2147483648 is refused here instead of
    // turning negative.
    return std::in_range<jsize>(length) ? unlessThrown(env, (env->*create)(static_cast<jsize>(length))) : nullptr;
}

}  // namespace

size_t lengthOf(JNIEnv* env, jarray array) {
    return array ? static_cast<size_t>(env->GetArrayLength(array)) : 0;
}

bool readBytes(JNIEnv* env, jbyteArray array, std::span<uint8_t> values) {
    const std::span bytes(reinterpret_cast<jbyte*>(values.data()), values.size());
    return copyRegion(env, &JNIEnv::GetByteArrayRegion, array, bytes);
}

bool readFloats(JNIEnv* env, jfloatArray array, std::span<float> values) {
    return copyRegion(env, &JNIEnv::GetFloatArrayRegion, array, values);
}

bool writeFloats(JNIEnv* env, jfloatArray array, std::span<const float> values) {
    return copyRegion(env, &JNIEnv::SetFloatArrayRegion, array, values);
}

jbyteArray newByteArray(JNIEnv* env, std::span<const uint8_t> values) {
    const std::span bytes(reinterpret_cast<const jbyte*>(values.data()), values.size());
    jbyteArray array = newArray(env, &JNIEnv::NewByteArray, bytes.size());
    return copyRegion(env, &JNIEnv::SetByteArrayRegion, array, bytes) ? array : nullptr;
}

jfloatArray newFloatArray(JNIEnv* env, std::span<const float> values) {
    jfloatArray array = newArray(env, &JNIEnv::NewFloatArray, values.size());
    return writeFloats(env, array, values) ? array : nullptr;
}

// `length_` depends on `elements_`, so `elements_` must stay declared before it in the class.
ByteElements::ByteElements(JNIEnv* env, jbyteArray array)
    : env_(env),
      array_(array),
      elements_(array ? unlessThrown(env, env->GetByteArrayElements(array, nullptr)) : nullptr),
      length_(elements_ ? lengthOf(env, array) : 0) {}

ByteElements::~ByteElements() {
    // JNI_ABORT frees the elements without copying them back, which suits read-only use.
    if (elements_) env_->ReleaseByteArrayElements(array_, elements_, JNI_ABORT);
}

}  // namespace kelm::java
