/*
 * Lets C callers load a quality evaluator from text, query it and release it. The blur, motion
 * blur and factor functions share `measure`, which turns an unusable image or an exception into an
 * empty optional, and each translates that into its own failure value. The plain score is asked of
 * the evaluator directly. A handle from init belongs to the caller until it is passed to release.
 */
#include <algorithm>
#include <array>
#include <memory>
#include <optional>

#include "bindings/Guarded.h"
#include "bindings/Status.h"
#include "bindings/capi/Handles.h"
#include "bindings/capi/ImageRecord.h"
#include "core/Log.h"
#include "kelm/image_quality.h"

using namespace kelm;

namespace {

constexpr float kNoScore = ImageQualityEstimator::kNoScore;

/// The factors of the full-size image.
using Factors = std::array<float, KELM_FACTOR_COUNT>;
// `Factors` has the C API's length but is filled by the estimator, so the two counts must agree.
static_assert(KELM_FACTOR_COUNT == kQualityFactorCount);

/// Nothing without an evaluator, for an unusable image, and when memory runs out.
std::optional<Factors> measure(const kelm_quality_evaluator* evaluator, const kelm_image& image) {
    if (!evaluator) return std::nullopt;
    return guarded(std::nullopt, [&] {
        Factors factors{};
        const int result = evaluator->getQualityFactors(stillImageOf(image), factors);
        return result == ImageQualityEstimator::kUnusableInput ? std::nullopt : std::optional(factors);
    });
}

}  // namespace

kelm_quality_evaluator* kelm_ip_image_quality_init(const char* classifier_text) {
    // Taken outside the lambda, inside which `__func__` would name the lambda's call operator.
    const char* const function = __func__;
    return guarded(nullptr, [&]() -> kelm_quality_evaluator* {
        // The smart pointer deletes the evaluator if loading fails or throws. Only a loaded one is
        // released to the caller.
        auto evaluator = std::make_unique<kelm_quality_evaluator>();
        const ClassifierLoadResult result = evaluator->loadFromText(classifier_text);
        if (result == ClassifierLoadResult::Loaded) return evaluator.release();

        KELM_LOG_FROM(function, Error, Kelm,
                      "KELM quality engine could not init from given parameters. Error code: %d\n",
                      static_cast<int>(result));
        return nullptr;
    });
}

int32_t kelm_ip_image_quality_release(kelm_quality_evaluator* evaluator) {
    if (!evaluator) return kFailure;
    delete evaluator;
    return kSuccess;
}

float kelm_ip_image_quality_score(const kelm_quality_evaluator* evaluator, kelm_image image) {
    if (!evaluator) return kNoScore;
    return guarded(kNoScore, [&] { return evaluator->qualityScore(stillImageOf(image)); });
}

float kelm_ip_image_quality_blur(const kelm_quality_evaluator* evaluator, kelm_image image) {
    const std::optional<Factors> factors = measure(evaluator, image);
    if (!factors) return kNoScore;

    const float sharpEdges = (*factors)[KELM_FACTOR_BLUR_PER];
    const float energy = (*factors)[KELM_FACTOR_GRADIENT_ENERGY];
    // `kNoFactor` marks a missing measurement and must not enter the average. Otherwise factors of
    // 0.8 and 0.6 give 1 - 0.5 * 1.4 = 0.3, so more sharpness means a lower result.
    return sharpEdges == kNoFactor || energy == kNoFactor ? kNoScore : 1.0f - 0.5f * (sharpEdges + energy);
}

float kelm_ip_image_quality_motion_blur(const kelm_quality_evaluator* evaluator, kelm_image image) {
    const std::optional<Factors> factors = measure(evaluator, image);
    // Unlike in `kelm_ip_image_quality_blur`, a factor that is `kNoFactor` is returned as it is.
    // `kNoScore` is for an image that could not be measured.
    return factors ? (*factors)[KELM_FACTOR_MOTION_BLUR] : kNoScore;
}

int32_t kelm_ip_image_quality_factors(const kelm_quality_evaluator* evaluator, uint32_t width, uint32_t height,
                                      const uint8_t* data, uint32_t format, float record[KELM_FACTOR_RECORD_LENGTH]) {
    if (!data || !record) return kFailure;

    // No length comes with `data`: it is taken to hold what the estimator reads.
    const uint32_t formatRead = hasLuminanceView(pixelFormatOf(format)) ? uint32_t{KELM_FORMAT_GRAY8} : format;
    const std::span pixels(data, kelm_image_byte_size(formatRead, width, height));

    // The borrowed record keeps the caller's format, although its span may cover the luminance
    // alone.
    const std::optional<Factors> factors = measure(evaluator, borrowedImage(pixels, width, height, format));
    // On failure the record is left untouched. The entry after the factors has no value here,
    // hence `kNoFactor`.
    if (factors) kelm_ip_copy_quality_factors(factors->data(), record, kNoFactor);
    return statusOf(factors.has_value());
}

void kelm_ip_copy_quality_factors(const float factors[KELM_FACTOR_COUNT], float record[KELM_FACTOR_RECORD_LENGTH],
                                  float extra) {
    if (!factors || !record) return;

    // The last entry is kept for `extra`, so one factor fewer than the record's length is copied,
    // and `factors` must hold at least that many.
    constexpr int kExtraEntry = KELM_FACTOR_RECORD_LENGTH - 1;
    std::copy_n(factors, kExtraEntry, record);
    record[kExtraEntry] = extra;
}
