/*
 * Offers `ImageScreener` to C callers, who hold a screener from init to release. Classifier texts
 * become evaluators that the screener owns and that are deleted with it. Both query functions go
 * through `screen`, so an image that cannot be measured counts as low quality in each of them.
 */
#include <algorithm>
#include <string>
#include <utility>

#include "bindings/Guarded.h"
#include "bindings/Status.h"
#include "bindings/capi/Handles.h"
#include "bindings/capi/ImageRecord.h"
#include "core/Log.h"
#include "core/linux/SystemLog.h"
#include "kelm/image_screener.h"

using namespace kelm;

namespace {

/// Empty for a text that is no classifier.
ImageScreener::Classifier loadClassifier(const char* text) {
    return ImageScreener::Classifier(kelm_ip_image_quality_init(text));
}

/// An image that there is no memory to measure does not pass.
Screening screen(const ImageScreener& screener, const kelm_image& image) {
    return guarded(Screening(), [&] { return screener.screen(stillImageOf(image)); });
}

void logScore(float score) {
    std::string message;
    core::format(message, "native qualityScore : %g", double{score});
    writeSystemLog(SystemLogPriority::Debug, "imagescreener", message.c_str());
}

}  // namespace

kelm_image_screener* kelm_ip_image_screener_init(const char* classifier_text) {
    // A text that is no classifier still gives a screener, one that finds every image to be of low
    // quality. Null means that an exception, such as one for lack of memory, stopped the
    // construction.
    return guarded(nullptr, [&] { return new kelm_image_screener(loadClassifier(classifier_text)); });
}

int32_t kelm_ip_image_screener_release(kelm_image_screener* screener) {
    if (!screener) return kFailure;
    delete screener;
    return kSuccess;
}

int32_t kelm_ip_image_screener_add_classifier(kelm_image_screener* screener, const char* classifier_text) {
    if (!screener) return kFailure;
    return guarded(kFailure, [&] {
        ImageScreener::Classifier classifier = loadClassifier(classifier_text);
        // `ImageScreener::screen` dereferences each added classifier without a test, so an empty
        // one must be stopped here.
        if (!classifier) return kFailure;
        screener->addClassifier(std::move(classifier));
        return kSuccess;
    });
}

int32_t kelm_ip_image_screener_is_low_quality(const kelm_image_screener* screener, kelm_image image) {
    if (!screener) return kFailure;
    return screen(*screener, image).lowQuality ? 1 : 0;
}

void kelm_ip_image_screener_get_all_quality_factors(const kelm_image_screener* screener, kelm_image image,
                                                    float report[KELM_REPORT_LENGTH]) {
    if (!screener || !report) return;

    const Screening screening = screen(*screener, image);
    // The 1 is added so that the entry at `KELM_FACTOR_CROP_BLUR_PER` itself is copied too.
    std::copy_n(screening.factors.begin(), KELM_FACTOR_CROP_BLUR_PER + 1, report);
    // The report marks an image that passes with -1, where `kelm_ip_image_screener_is_low_quality`
    // returns 0.
    report[KELM_REPORT_LOW_QUALITY] = screening.lowQuality ? 1.0f : -1.0f;
    report[KELM_REPORT_SCORE] = screening.score;
    // Logging comes last and its failure is dropped, so the report is complete either way.
    guarded([&] { logScore(screening.score); });
}
