/*
 * Exposes barcode recognition to C callers: create a recognizer, set the frame size and optionally
 * a region, process luminance frames, then read the results by index. The calls that configure or
 * process report a status and run inside `guarded`. The per-result getters share one
 * bounds-checked lookup, which relies on the object count, and the getters for float values share
 * one copy helper.
 */
#include <algorithm>
#include <array>
#include <memory>
#include <optional>

#include "bindings/Guarded.h"
#include "bindings/Status.h"
#include "bindings/capi/Handles.h"
#include "core/Log.h"
#include "kelm/barcode_recognizer.h"

using namespace kelm;

namespace {

/// Null without such a result.
const BarcodeObject* kelm_vision_barcode_recognizer_get_result(const kelm_barcode_recognizer* recognizer,
                                                               int32_t index) {
    // This also covers a null recognizer and missing results: the count is then kFailure, which
    // must not be positive for the comparison to reject every index. With 3 results, indexes 0 to
    // 2 pass.
    if (index < 0 || index >= kelm_vision_barcode_recognizer_object_count(recognizer)) return nullptr;
    return recognizer->resultsBegin() + index;
}

/// Fails, with nothing written, without values or without a place for them.
template <size_t N>
int32_t copyOut(const std::optional<std::array<float, N>>& values, float* out) {
    if (!values || !out) return kFailure;
    std::copy(values->begin(), values->end(), out);
    return kSuccess;
}

}  // namespace

kelm_barcode_recognizer* kelm_vision_barcode_recognizer_init(int32_t use_tracker, int32_t detection_mode) {
    return guarded(nullptr, [&] {
        auto recognizer = std::make_unique<kelm_barcode_recognizer>();
        // Until `release`, the unique_ptr owns the recognizer and deletes it if `create` fails or
        // throws.
        return recognizer->create(use_tracker != 0, detection_mode) ? recognizer.release() : nullptr;
    });
}

void kelm_vision_barcode_recognizer_release(kelm_barcode_recognizer* recognizer) {
    delete recognizer;
}

int32_t kelm_vision_barcode_recognizer_set_frame_size(kelm_barcode_recognizer* recognizer, uint32_t width,
                                                      uint32_t height) {
    if (!recognizer) return kFailure;
    return guarded(kFailure, [&] { return statusOf(recognizer->setFrameSize(width, height)); });
}

int32_t kelm_vision_barcode_recognizer_set_roi(kelm_barcode_recognizer* recognizer, const float roi[4]) {
    if (!recognizer || !roi) return kFailure;
    return guarded(kFailure, [&] { return statusOf(recognizer->setROI({roi[0], roi[1], roi[2], roi[3]})); });
}

int32_t kelm_vision_barcode_recognizer_get_roi(const kelm_barcode_recognizer* recognizer, float roi[4]) {
    if (!recognizer) return kFailure;
    // A null `roi` is caught in `copyOut`, so only the recognizer is checked up front.
    return guarded(kFailure, [&] { return copyOut(recognizer->getROI(), roi); });
}

int32_t kelm_vision_barcode_recognizer_get_suggested_roi(const kelm_barcode_recognizer* recognizer, float roi[4]) {
    if (!recognizer) return kFailure;
    return guarded(kFailure, [&] { return copyOut(recognizer->getSuggestedROI(), roi); });
}

int32_t kelm_vision_barcode_recognizer_process(kelm_barcode_recognizer* recognizer, const uint8_t* luminance) {
    // Taken outside the lambda, where `__func__` would name the lambda's call operator instead of
    // this function.
    const char* const function = __func__;
    return guarded(kFailure, [&] {
        if (!recognizer || !luminance) {
            KELM_LOG_FROM(function, Error, Kelm, "BarcodeRecognizer or image data is NULL\n");
            return kFailure;
        }
        // The length comes from the recognizer and not from the caller, so `luminance` must point
        // to at least `bytesPerFrame()` readable bytes. An empty result becomes kFailure.
        return recognizer->process({luminance, recognizer->bytesPerFrame()}).value_or(kFailure);
    });
}

int32_t kelm_vision_barcode_recognizer_object_count(const kelm_barcode_recognizer* recognizer) {
    // Having no result list is kFailure, while a list that exists but is empty counts as 0.
    if (!recognizer || !recognizer->resultsBegin()) return kFailure;
    return static_cast<int32_t>(recognizer->resultsEnd() - recognizer->resultsBegin());
}

const char* kelm_vision_barcode_recognizer_object_text(const kelm_barcode_recognizer* recognizer, int32_t index) {
    const BarcodeObject* result = kelm_vision_barcode_recognizer_get_result(recognizer, index);
    // The characters belong to a std::string, so the caller must not free them or use them after
    // the result is gone.
    return result ? result->properties().text.c_str() : nullptr;
}

const char* kelm_vision_barcode_recognizer_object_type(const kelm_barcode_recognizer* recognizer, int32_t index) {
    const BarcodeObject* result = kelm_vision_barcode_recognizer_get_result(recognizer, index);
    return result ? result->typeName() : nullptr;
}

int32_t kelm_vision_barcode_recognizer_transform_matrix(const kelm_barcode_recognizer* recognizer, int32_t index,
                                                        float matrix[16]) {
    const BarcodeObject* result = kelm_vision_barcode_recognizer_get_result(recognizer, index);
    // The optional is needed because `copyOut` deduces N from one, and template deduction does not
    // convert a plain array.
    return result ? copyOut(std::optional(result->matrix().elements()), matrix) : kFailure;
}

int32_t kelm_vision_barcode_recognizer_rectangle(const kelm_barcode_recognizer* recognizer, int32_t index,
                                                 float corners[8]) {
    const BarcodeObject* result = kelm_vision_barcode_recognizer_get_result(recognizer, index);
    return result ? copyOut(result->rectangle(), corners) : kFailure;
}
