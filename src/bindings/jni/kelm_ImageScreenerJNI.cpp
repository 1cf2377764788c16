/*
 * Lets Java create an image screener from classifier text, add classifiers and judge images held
 * in Java byte arrays. Each judgement borrows the array's bytes, describes them in a temporary
 * image record and passes that to the C function, so Java needs no native image object.
 */
#include <jni.h>

#include <array>

#include "bindings/capi/ImageRecord.h"
#include "bindings/jni/JavaArrays.h"
#include "bindings/jni/JavaHandles.h"
#include "bindings/jni/JavaStrings.h"
#include "kelm/image_screener.h"

using namespace kelm;
using namespace kelm::java;

namespace {

kelm_image_screener* screenerOf(jlong handle) {
    return objectOf<kelm_image_screener>(handle);
}

}  // namespace

extern "C" {

JNIEXPORT jlong JNICALL Java_com_brontel_android_kelm_imageprocessing_ImageScreener_init(JNIEnv* env, jclass,
                                                                                         jstring classifierText) {
    // The temporary StringChars lives until the end of the full expression, so its text stays
    // valid throughout the call.
    return handleOf(kelm_ip_image_screener_init(StringChars(env, classifierText).text()));
}

JNIEXPORT jint JNICALL Java_com_brontel_android_kelm_imageprocessing_ImageScreener_addClassifier(
    JNIEnv* env, jclass, jlong handle, jstring classifierText) {
    return kelm_ip_image_screener_add_classifier(screenerOf(handle), StringChars(env, classifierText).text());
}

JNIEXPORT jint JNICALL Java_com_brontel_android_kelm_imageprocessing_ImageScreener_release(JNIEnv*, jclass,
                                                                                           jlong handle) {
    return kelm_ip_image_screener_release(screenerOf(handle));
}

JNIEXPORT jboolean JNICALL Java_com_brontel_android_kelm_imageprocessing_ImageScreener_isLowQuality(
    JNIEnv* env, jclass, jlong handle, jbyteArray data, jint width, jint height, jint format) {
    if (handle == 0) return JNI_FALSE;

    const ByteElements pixels(env, data);
    // The record is built over the borrowed bytes, so `pixels` must outlive it; declaring `pixels`
    // first ensures that.
    const kelm_image image = borrowedImage(pixels.bytes(), width, height, format);
    // Only a result of 1 means low quality; any other value becomes false.
    return kelm_ip_image_screener_is_low_quality(screenerOf(handle), image) == 1;
}

JNIEXPORT void JNICALL Java_com_brontel_android_kelm_imageprocessing_ImageScreener_getAllQualityFactors(
    JNIEnv* env, jclass, jlong handle, jbyteArray data, jint width, jint height, jint format, jfloatArray out) {
    // Filled with zeros, so a factor the screener does not write reaches Java as 0.
    std::array<float, KELM_REPORT_LENGTH> report{};
    // Checked before the screener runs, so no work is done for a report that would not fit.
    if (handle == 0 || lengthOf(env, out) < report.size()) return;

    const ByteElements pixels(env, data);
    const kelm_image image = borrowedImage(pixels.bytes(), width, height, format);
    kelm_ip_image_screener_get_all_quality_factors(screenerOf(handle), image, report.data());
    (void)writeFloats(env, out, report);
}

}  // extern "C"
