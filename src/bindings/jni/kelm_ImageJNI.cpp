/*
 * Gives Java access to a native image record through its handle. Width, height and format go
 * through a shared getter and setter that take a pointer to the field, while pixels and
 * description are copied between the Java heap and the record. Java owns the record from init
 * until release, and the handle must not be used after that. A handle of 0 is tolerated by the
 * field, data and description accessors.
 */
#include <jni.h>

#include <optional>
#include <span>

#include "bindings/Status.h"
#include "bindings/capi/ImageRecord.h"
#include "bindings/jni/JavaArrays.h"
#include "bindings/jni/JavaHandles.h"
#include "bindings/jni/JavaStrings.h"
#include "kelm/image.h"

using namespace kelm;
using namespace kelm::java;

namespace {

kelm_image* imageOf(jlong handle) {
    return objectOf<kelm_image>(handle);
}

jint getField(jlong handle, uint32_t kelm_image::*field) {
    const kelm_image* image = imageOf(handle);
    // The unsigned field is cast to a signed jint, so values above 2147483647 come out negative. A
    // width set to -1 is stored as 4294967295 and reads back as -1.
    return image ? static_cast<jint>(image->*field) : kFailure;
}

void setField(jlong handle, uint32_t kelm_image::*field, jint value) {
    // Only the field changes: the pixel buffer is neither resized nor converted, so Java has to
    // keep size, format and data consistent.
    if (kelm_image* image = imageOf(handle)) image->*field = static_cast<uint32_t>(value);
}

}  // namespace

extern "C" {

JNIEXPORT jlong JNICALL Java_com_brontel_android_kelm_common_Image_init(JNIEnv*, jclass) {
    return handleOf(makeImageRecord().release());
}

JNIEXPORT void JNICALL Java_com_brontel_android_kelm_common_Image_release(JNIEnv*, jclass, jlong handle) {
    kelm_image_release(imageOf(handle));
}

JNIEXPORT jint JNICALL Java_com_brontel_android_kelm_common_Image_getWidth(JNIEnv*, jclass, jlong handle) {
    return getField(handle, &kelm_image::width);
}

JNIEXPORT void JNICALL Java_com_brontel_android_kelm_common_Image_setWidth(JNIEnv*, jclass, jint width, jlong handle) {
    setField(handle, &kelm_image::width, width);
}

JNIEXPORT jint JNICALL Java_com_brontel_android_kelm_common_Image_getHeight(JNIEnv*, jclass, jlong handle) {
    return getField(handle, &kelm_image::height);
}

JNIEXPORT void JNICALL Java_com_brontel_android_kelm_common_Image_setHeight(JNIEnv*, jclass, jint height,
                                                                            jlong handle) {
    setField(handle, &kelm_image::height, height);
}

JNIEXPORT jint JNICALL Java_com_brontel_android_kelm_common_Image_getFormat(JNIEnv*, jclass, jlong handle) {
    return getField(handle, &kelm_image::format);
}

JNIEXPORT void JNICALL Java_com_brontel_android_kelm_common_Image_setFormat(JNIEnv*, jclass, jint format,
                                                                            jlong handle) {
    setField(handle, &kelm_image::format, format);
}

JNIEXPORT jbyteArray JNICALL Java_com_brontel_android_kelm_common_Image_getData(JNIEnv* env, jclass, jlong handle) {
    const kelm_image* image = imageOf(handle);
    const std::optional<std::span<const uint8_t>> pixels = image ? pixelsOf(*image) : std::nullopt;
    // Pixels that are present but empty give a zero-length array, while null means no image, no
    // pixels or no heap space.
    return pixels ? newByteArray(env, *pixels) : nullptr;
}

JNIEXPORT void JNICALL Java_com_brontel_android_kelm_common_Image_setData(JNIEnv* env, jclass, jbyteArray data,
                                                                          jlong handle) {
    kelm_image* image = imageOf(handle);
    const auto length = static_cast<uint32_t>(lengthOf(env, data));
    // The buffer is reserved first, because `image->data` must be read after any reallocation. The
    // span has exactly the array's length, so the read can fail only for null `data`; that counts
    // as length 0 and copies nothing. Width, height and format stay as they were.
    if (image && reserveData(*image, length)) (void)readBytes(env, data, {image->data, length});
}

JNIEXPORT jint JNICALL Java_com_brontel_android_kelm_common_Image_convertToFormat(JNIEnv*, jclass, jint format,
                                                                                  jlong handle) {
    return kelm_image_convert(imageOf(handle), format);
}

JNIEXPORT jstring JNICALL Java_com_brontel_android_kelm_common_Image_getDescription(JNIEnv* env, jclass, jlong handle) {
    const kelm_image* image = imageOf(handle);
    return image ? newString(env, image->description) : nullptr;
}

JNIEXPORT void JNICALL Java_com_brontel_android_kelm_common_Image_setDescription(JNIEnv* env, jclass,
                                                                                 jstring description, jlong handle) {
    kelm_image* image = imageOf(handle);
    // Returning here avoids borrowing the string's characters when there is no image to describe.
    if (!image) return;

    // A string that cannot be read is not taken for null, which would remove the description.
    const StringChars chars(env, description);
    if (!description || chars.text()) setDescription(*image, chars.text());
}

}  // extern "C"
