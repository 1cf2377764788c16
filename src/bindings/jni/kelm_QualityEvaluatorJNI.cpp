/*
 * Lets Java create a quality evaluator from classifier text, score native images with it and
 * release it. Both the evaluator and the image arrive as handles, so the image must have been
 * created natively beforehand. The three scores follow the same path: turn the handles into a
 * pointer and a record, then return the C function's float unchanged.
 */
#include <jni.h>

#include "bindings/jni/JavaHandles.h"
#include "bindings/jni/JavaStrings.h"
#include "kelm/image_quality.h"

using namespace kelm;
using namespace kelm::java;

namespace {

kelm_quality_evaluator* evaluatorOf(jlong handle) {
    return objectOf<kelm_quality_evaluator>(handle);
}

/// For the handle 0, a record without pixels, which gets no score.
kelm_image recordOf(jlong image) {
    // Copies the record but not the pixels it points to, so the image must not be released or
    // given new data while a score is computed.
    return image != 0 ? *objectOf<kelm_image>(image) : kelm_image{};
}

}  // namespace

extern "C" {

JNIEXPORT jlong JNICALL Java_com_brontel_android_kelm_imageprocessing_QualityEvaluator_init(JNIEnv* env, jclass,
                                                                                            jstring classifierText) {
    // The borrowed text is given back once the whole expression has finished, after init has
    // returned. A null Java string is passed on as null.
    return handleOf(kelm_ip_image_quality_init(StringChars(env, classifierText).text()));
}

JNIEXPORT jint JNICALL Java_com_brontel_android_kelm_imageprocessing_QualityEvaluator_release(JNIEnv*, jclass,
                                                                                              jlong handle) {
    return kelm_ip_image_quality_release(evaluatorOf(handle));
}

JNIEXPORT jfloat JNICALL Java_com_brontel_android_kelm_imageprocessing_QualityEvaluator_qualityScore(JNIEnv*, jclass,
                                                                                                     jlong handle,
                                                                                                     jlong image) {
    // The C function takes the record by value, so handle 0 needs the empty record from `recordOf`
    // instead of a null pointer.
    return kelm_ip_image_quality_score(evaluatorOf(handle), recordOf(image));
}

JNIEXPORT jfloat JNICALL Java_com_brontel_android_kelm_imageprocessing_QualityEvaluator_blurScore(JNIEnv*, jclass,
                                                                                                  jlong handle,
                                                                                                  jlong image) {
    return kelm_ip_image_quality_blur(evaluatorOf(handle), recordOf(image));
}

JNIEXPORT jfloat JNICALL Java_com_brontel_android_kelm_imageprocessing_QualityEvaluator_motionBlurScore(JNIEnv*, jclass,
                                                                                                        jlong handle,
                                                                                                        jlong image) {
    return kelm_ip_image_quality_motion_blur(evaluatorOf(handle), recordOf(image));
}

}  // extern "C"
