#pragma once

/// @file
/// Sorts out still images of low quality, by one or more classifiers.
///
/// An image passes if any classifier scores it 0.5 or more. The first classifier decides which factors are measured,
/// and the others judge those same values, so it should enable every factor that they use. If it did not load, or an
/// image is not usable (see image_quality.h), nothing is measured and the image is of low quality.

#include <stdint.h>

#include "kelm/export.h"
#include "kelm/image.h"
#include "kelm/image_quality.h"

/// What follows the factors 0 to 11 (`KELM_FACTOR_*`) in a screening report.
enum {
    KELM_REPORT_LOW_QUALITY = 12,  ///< 1 for low quality, otherwise -1.
    KELM_REPORT_SCORE = 13,        ///< The first classifier's probability of good quality, or -1.
    KELM_REPORT_LENGTH = 14
};

typedef struct kelm_image_screener kelm_image_screener;

/// A new screener, which the caller releases, with the first classifier; the zero-terminated text is not kept.
/// It is null only when memory runs out, and not for a text that is no classifier.
KELM_API kelm_image_screener* kelm_ip_image_screener_init(const char* classifier_text);

/// Returns 0, or -1 for null.
KELM_API int32_t kelm_ip_image_screener_release(kelm_image_screener* screener);

/// Adds a further classifier. Returns 0, or -1 for a text that is no classifier.
KELM_API int32_t kelm_ip_image_screener_add_classifier(kelm_image_screener* screener, const char* classifier_text);

/// 1 for low quality, 0 for an image that passes, -1 for a null screener.
KELM_API int32_t kelm_ip_image_screener_is_low_quality(const kelm_image_screener* screener, kelm_image image);

/// Writes the screening report, in which the factors and the score are -1 if nothing was measured.
/// Does nothing if either pointer is null.
KELM_API void kelm_ip_image_screener_get_all_quality_factors(const kelm_image_screener* screener, kelm_image image,
                                                             float report[KELM_REPORT_LENGTH]);
