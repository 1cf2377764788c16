/*
 * Forwards the Java generator's calls to the C functions, carrying native pointers as jlong
 * handles. Drawing returns the handle of a new image, or 0 on failure.
 */
#include <jni.h>

#include <string>

#include "bindings/Guarded.h"
#include "bindings/jni/JavaArrays.h"
#include "bindings/jni/JavaHandles.h"
#include "kelm/barcode_generator.h"

using namespace kelm;
using namespace kelm::java;

namespace {

kelm_barcode_generator* generatorOf(jlong handle) {
    return objectOf<kelm_barcode_generator>(handle);
}

}  // namespace

extern "C" {

JNIEXPORT jlong JNICALL Java_com_brontel_android_kelm_vision_BarcodeGenerator_init(JNIEnv*, jclass, jstring) {
    return handleOf(kelm_vision_barcode_generator_init());
}

JNIEXPORT void JNICALL Java_com_brontel_android_kelm_vision_BarcodeGenerator_release(JNIEnv*, jclass, jlong handle) {
    kelm_vision_barcode_generator_release(generatorOf(handle));
}

JNIEXPORT jlong JNICALL Java_com_brontel_android_kelm_vision_BarcodeGenerator_createQrImage(
    JNIEnv* env, jclass, jlong handle, jbyteArray text, jint mode, jint errorCorrection, jboolean byteOrderMark) {
    if (handle == 0) return 0;
    const ByteElements elements(env, text);
    if (!elements) return 0;

    return handleOf(guarded(nullptr, [&] {
        // A Java byte array has no terminator, so the bytes are copied into a std::string, whose
        // `c_str()` ends in zero. No length is passed on, so a zero byte inside the text ends it
        // early. The copy can throw, which is why it sits inside `guarded` too.
        const std::string terminated(elements.bytes().begin(), elements.bytes().end());
        return kelm_vision_barcode_generator_create_qr_image(generatorOf(handle), terminated.c_str(), mode,
                                                             errorCorrection, byteOrderMark ? 1 : 0);
    }));
}

}  // extern "C"
