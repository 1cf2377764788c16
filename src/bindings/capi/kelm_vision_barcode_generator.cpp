/*
 * Lets C callers create a QR generator, draw with it and free it. Drawing turns the C integers for
 * mode and error correction into the library's enums, has the generator encode the text, then
 * copies the picture into a fresh 8-bit gray image record that the caller receives. Creation and
 * drawing run inside `guarded`, with null as the result on failure.
 */
#include "bindings/Guarded.h"
#include "bindings/capi/Handles.h"
#include "bindings/capi/ImageRecord.h"
#include "kelm/barcode_generator.h"

using namespace kelm;

namespace {

QREncoderMode encoderModeOf(int32_t mode) {
    switch (mode) {
        case KELM_QR_MODE_BYTE: return QREncoderMode::Byte;
        case KELM_QR_MODE_UTF8: return QREncoderMode::Utf8;
        // An unknown mode does not fail but selects Alphanumeric, just as `levelOf` falls back to
        // L.
        default: return QREncoderMode::Alphanumeric;
    }
}

QRLevel levelOf(int32_t errorCorrection) {
    switch (errorCorrection) {
        case KELM_QR_LEVEL_M: return QRLevel::M;
        case KELM_QR_LEVEL_Q: return QRLevel::Q;
        case KELM_QR_LEVEL_H: return QRLevel::H;
        default: return QRLevel::L;
    }
}

/// The picture that `generator` drew last; empty when memory runs out.
ImageRecordPtr generatedImage(const BarcodeObject& generator) {
    const int width = generator.imageWidth();
    const int height = generator.imageHeight();

    ImageRecordPtr image = makeImageRecord();
    // The buffer must be reserved before `copyImage`, which is given its address and capacity. An
    // early return frees the record through its owning pointer.
    if (!image || !reserveData(*image, kelm_image_byte_size(KELM_FORMAT_GRAY8, width, height))) return nullptr;
    if (!generator.copyImage({image->data, image->capacity}, width, height)) return nullptr;

    image->width = width;
    image->height = height;
    image->format = KELM_FORMAT_GRAY8;
    return image;
}

}  // namespace

kelm_barcode_generator* kelm_vision_barcode_generator_init() {
    return guarded(nullptr, [] { return new kelm_barcode_generator; });
}

void kelm_vision_barcode_generator_release(kelm_barcode_generator* generator) {
    delete generator;
}

kelm_image* kelm_vision_barcode_generator_create_qr_image(kelm_barcode_generator* generator, const char* text,
                                                          int32_t mode, int32_t error_correction,
                                                          int32_t byte_order_mark) {
    if (!generator) return nullptr;
    return guarded(nullptr, [&] {
        const bool generated = generator->generate(text, BarcodeType::QR, encoderModeOf(mode),
                                                   levelOf(error_correction), byte_order_mark != 0);
        // When `generate` fails the copy is skipped, so the caller gets null rather than an
        // earlier picture.
        return generated ? generatedImage(*generator).release() : nullptr;
    });
}
