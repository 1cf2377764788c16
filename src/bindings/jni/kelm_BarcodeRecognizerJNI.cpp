/*
 * Carries the Java recognizer's calls to the C functions, turning handles into pointers and Java
 * arrays into native buffers. A frame is borrowed from its Java array while it is processed;
 * afterwards Java asks for the object count and reads each result by index. Regions, matrices and
 * corners pass through local arrays, so Java memory is touched only after the native call or the
 * input read has succeeded.
 */
#include <jni.h>

#include <cstring>

#include "bindings/Guarded.h"
#include "bindings/Status.h"
#include "bindings/capi/Handles.h"
#include "bindings/jni/JavaArrays.h"
#include "bindings/jni/JavaHandles.h"
#include "bindings/jni/JavaStrings.h"
#include "core/Log.h"
#include "kelm/barcode_recognizer.h"

using namespace kelm;
using namespace kelm::java;

namespace {

kelm_barcode_recognizer* recognizerOf(jlong handle) {
    return objectOf<kelm_barcode_recognizer>(handle);
}

/// The region that `getRegion` writes; null if it fails.
template <typename GetRegion>
jfloatArray regionArray(JNIEnv* env, jlong handle, GetRegion getRegion) {
    BarcodeRecognizer::Region region{};
    // The Java array is created only after `getRegion` succeeds. Null can therefore mean a null
    // handle, no region, or no room on the Java heap.
    return getRegion(recognizerOf(handle), region.data()) == kSuccess ? newFloatArray(env, region) : nullptr;
}

}  // namespace

extern "C" {

JNIEXPORT jlong JNICALL Java_com_brontel_android_kelm_vision_BarcodeRecognizer_init(JNIEnv*, jclass, jint useTracker,
                                                                                    jint detectionMode) {
    return handleOf(kelm_vision_barcode_recognizer_init(useTracker, detectionMode));
}

JNIEXPORT void JNICALL Java_com_brontel_android_kelm_vision_BarcodeRecognizer_release(JNIEnv*, jclass, jlong handle) {
    kelm_vision_barcode_recognizer_release(recognizerOf(handle));
}

JNIEXPORT jboolean JNICALL Java_com_brontel_android_kelm_vision_BarcodeRecognizer_setFrameSize(JNIEnv*, jclass,
                                                                                               jint width, jint height,
                                                                                               jlong handle) {
    // The jint sizes convert to uint32_t by wrapping, so -1 arrives as 4294967295.
    return kelm_vision_barcode_recognizer_set_frame_size(recognizerOf(handle), width, height) == kSuccess;
}

JNIEXPORT jboolean JNICALL Java_com_brontel_android_kelm_vision_BarcodeRecognizer_setROI(JNIEnv* env, jclass,
                                                                                         jfloatArray roi,
                                                                                         jlong handle) {
    BarcodeRecognizer::Region region{};
    // The order matters: a null or too short `roi` stops here, before the recognizer's region is
    // changed. Elements beyond those that fit the region are ignored.
    return readFloats(env, roi, region) &&
           kelm_vision_barcode_recognizer_set_roi(recognizerOf(handle), region.data()) == kSuccess;
}

JNIEXPORT jfloatArray JNICALL Java_com_brontel_android_kelm_vision_BarcodeRecognizer_getROI(JNIEnv* env, jclass,
                                                                                            jlong handle) {
    return regionArray(env, handle, kelm_vision_barcode_recognizer_get_roi);
}

JNIEXPORT jfloatArray JNICALL Java_com_brontel_android_kelm_vision_BarcodeRecognizer_getSuggestedROI(JNIEnv* env,
                                                                                                     jclass,
                                                                                                     jlong handle) {
    return regionArray(env, handle, kelm_vision_barcode_recognizer_get_suggested_roi);
}

JNIEXPORT jint JNICALL Java_com_brontel_android_kelm_vision_BarcodeRecognizer_processFrame(JNIEnv* env, jclass,
                                                                                           jbyteArray frame,
                                                                                           jlong handle) {
    kelm_barcode_recognizer* recognizer = recognizerOf(handle);
    // Must come before the size check below, which calls a method on the recognizer.
    if (!recognizer) return kFailure;
    const ByteElements elements(env, frame);
    // The C function takes only a pointer and assumes a whole frame, so the length has to be
    // checked here. If a frame needs 307200 bytes, an array of 307199 fails, while one of 460800
    // passes and its tail is ignored.
    if (!elements || elements.bytes().size() < recognizer->bytesPerFrame()) return kFailure;

    const char* const function = __func__;
    // Points into the borrowed elements, so it is valid only until `elements` goes out of scope at
    // the end of this function.
    const uint8_t* luminance = elements.bytes().data();
    // Logging has a `guarded` call of its own without a result, and the frame is processed next
    // whatever it does.
    guarded([&] { KELM_LOG_FROM(function, Info, Kelm, "imageBufferPtr = %p", static_cast<const void*>(luminance)); });
    return kelm_vision_barcode_recognizer_process(recognizer, luminance);
}

JNIEXPORT jint JNICALL Java_com_brontel_android_kelm_vision_BarcodeRecognizer_objectCount(JNIEnv*, jclass,
                                                                                          jlong handle) {
    // Java sees kFailure for a null handle or when there is no result list, and 0 for an empty
    // list.
    return kelm_vision_barcode_recognizer_object_count(recognizerOf(handle));
}

JNIEXPORT jbyteArray JNICALL Java_com_brontel_android_kelm_vision_BarcodeRecognizer_objectText(JNIEnv* env, jclass,
                                                                                               jint index,
                                                                                               jlong handle) {
    const char* text = kelm_vision_barcode_recognizer_object_text(recognizerOf(handle), index);
    // Empty text is reported as null, so Java cannot tell it from an index without a result.
    if (!text || *text == '\0') return nullptr;
    // The text goes out as raw bytes, leaving the choice of character set to Java; a Java string
    // made here would need modified UTF-8. The terminator is not included.
    return newByteArray(env, {reinterpret_cast<const uint8_t*>(text), std::strlen(text)});
}

JNIEXPORT jstring JNICALL Java_com_brontel_android_kelm_vision_BarcodeRecognizer_objectType(JNIEnv* env, jclass,
                                                                                            jint index, jlong handle) {
    return newString(env, kelm_vision_barcode_recognizer_object_type(recognizerOf(handle), index));
}

JNIEXPORT jboolean JNICALL Java_com_brontel_android_kelm_vision_BarcodeRecognizer_transformMatrix(JNIEnv* env, jclass,
                                                                                                  jint index,
                                                                                                  jfloatArray out,
                                                                                                  jlong handle) {
    Matrix4x4::Elements matrix{};
    // The matrix is fetched into a local array first, so `out` keeps its contents when the index
    // has no result. An `out` shorter than the matrix also gives false, with nothing written.
    return kelm_vision_barcode_recognizer_transform_matrix(recognizerOf(handle), index, matrix.data()) == kSuccess &&
           writeFloats(env, out, matrix);
}

JNIEXPORT jboolean JNICALL Java_com_brontel_android_kelm_vision_BarcodeRecognizer_rectangle(JNIEnv* env, jclass,
                                                                                            jint index, jfloatArray out,
                                                                                            jlong handle) {
    BarcodeObject::Rectangle corners{};
    // False also covers a result that exists but has no rectangle, since the C function then fails
    // without writing. `out` needs room for all the corner values.
    return kelm_vision_barcode_recognizer_rectangle(recognizerOf(handle), index, corners.data()) == kSuccess &&
           writeFloats(env, out, corners);
}

}  // extern "C"
