#pragma once

/// @file
/// Scores the quality of still images.
///
/// An image is usable if it is RGBA, BGRA or ARGB, or starts with a luminance plane (GRAY8, YUV_SUB4, I420, NV21,
/// YUV422P), which is then all that is read, and if its `capacity` covers what is read. The pixels stay the caller's
/// and are never written. Every call measures the image anew.

#include <stdint.h>

#include "kelm/export.h"
#include "kelm/image.h"

/// Where each quality factor stands in a list of them. All but the gradient energy lie between 0 and 1, and one that
/// the classifier has disabled or that could not be measured is -1.
enum {
    KELM_FACTOR_CONTRAST = 0,             ///< The range of grey levels that holds the central 99 % of the pixels.
    KELM_FACTOR_BLUR_PER = 1,             ///< The share of sharp edges: despite its name it rises with sharpness.
    KELM_FACTOR_BLUR_EXTENT = 2,          ///< The share of gradual edges that have lost their finest detail.
    KELM_FACTOR_OVER_EXPOSURE = 3,        ///< The share of the commonest very bright level.
    KELM_FACTOR_UNDER_EXPOSURE = 4,       ///< The share of the commonest very dark level.
    KELM_FACTOR_N_FEATURES = 5,           ///< Rises with the number of corners.
    KELM_FACTOR_FP_DISTRIBUTION = 6,      ///< How much the corners crowd into the centre.
    KELM_FACTOR_INCLINE = 7,              ///< How far the dominant line direction is from the axes.
    KELM_FACTOR_GRADIENT_ENERGY = 8,      ///< The logarithm of the gradients' strength in their weakest direction.
    KELM_FACTOR_MOTION_BLUR = 9,          ///< How much stronger the gradients are in one direction than across it.
    KELM_FACTOR_BRIGHTNESS_MEAN = 10,     ///< The mean grey level.
    KELM_FACTOR_CROP_BLUR_PER = 11,       ///< The share of sharp edges in the sharpest region; from the screener only.
    KELM_FACTOR_GRADIENT_FREQUENCY = 12,  ///< Enters the score, but is never reported.
    KELM_FACTOR_COUNT = 13,

    KELM_FACTOR_RECORD_LENGTH = 12  ///< A factor record holds the factors 0 to 10 and one extra value.
};

typedef struct kelm_quality_evaluator kelm_quality_evaluator;

/// A new evaluator, which the caller releases, with the classifier of a zero-terminated text; that is not kept.
/// Null for a text that is not a classifier.
KELM_API kelm_quality_evaluator* kelm_ip_image_quality_init(const char* classifier_text);

/// Returns 0, or -1 for null.
KELM_API int32_t kelm_ip_image_quality_release(kelm_quality_evaluator* evaluator);

/// The probability, from 0 to 1, that the image is of good quality.
/// -1 for an unusable image, and with a classifier that does not have two classes.
KELM_API float kelm_ip_image_quality_score(const kelm_quality_evaluator* evaluator, kelm_image image);

/// 1 - (`KELM_FACTOR_BLUR_PER` + `KELM_FACTOR_GRADIENT_ENERGY`) / 2, which rises with blur.
/// -1 for an unusable image, and unless the classifier enables both factors.
KELM_API float kelm_ip_image_quality_blur(const kelm_quality_evaluator* evaluator, kelm_image image);

/// `KELM_FACTOR_MOTION_BLUR`. -1 for an unusable image, and unless the classifier enables that factor.
KELM_API float kelm_ip_image_quality_motion_blur(const kelm_quality_evaluator* evaluator, kelm_image image);

/// Writes the factor record, whose extra value is -1, of width × height pixels in a format index. `data` must hold
/// the luminance plane or, without one, the whole image. Returns 0, or -1 for an unusable image.
KELM_API int32_t kelm_ip_image_quality_factors(const kelm_quality_evaluator* evaluator, uint32_t width, uint32_t height,
                                               const uint8_t* data, uint32_t format,
                                               float record[KELM_FACTOR_RECORD_LENGTH]);

/// Writes the factor record of `factors` and `extra`. Does nothing if either pointer is null.
KELM_API void kelm_ip_copy_quality_factors(const float factors[KELM_FACTOR_COUNT],
                                           float record[KELM_FACTOR_RECORD_LENGTH], float extra);
