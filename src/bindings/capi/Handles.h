/*
 * Defines each opaque handle as a class derived from its implementation, so C functions can use a
 * handle as that object without a cast.
 */
#pragma once

#include "bindings/capi/BarcodeObject.h"
#include "bindings/capi/BarcodeRecognizer.h"
#include "bindings/capi/ImageScreener.h"
#include "kelm/kelm.h"
#include "quality/ImageQualityEstimator.h"

// What the opaque handles of the C API are.

struct kelm_barcode_generator final : kelm::BarcodeObject {};

struct kelm_barcode_recognizer final : kelm::BarcodeRecognizer {};

struct kelm_quality_evaluator final : kelm::ImageQualityEstimator {};

// The constructor is inherited because `ImageScreener` has no default one.
struct kelm_image_screener final : kelm::ImageScreener {
    using ImageScreener::ImageScreener;
};
