#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "kelm/kelm.h"
#include "math/Matrix.h"
#include "support/SceneRenderer.h"

namespace kelm::test {

// Owners of the C API's handles, for tests that use it as an application would.

template <typename Handle, auto release>
struct Releaser {
    void operator()(Handle* handle) const { (void)release(handle); }
};

using Recognizer =
    std::unique_ptr<kelm_barcode_recognizer, Releaser<kelm_barcode_recognizer, kelm_vision_barcode_recognizer_release>>;
using Generator =
    std::unique_ptr<kelm_barcode_generator, Releaser<kelm_barcode_generator, kelm_vision_barcode_generator_release>>;
using Evaluator =
    std::unique_ptr<kelm_quality_evaluator, Releaser<kelm_quality_evaluator, kelm_ip_image_quality_release>>;
using Screener = std::unique_ptr<kelm_image_screener, Releaser<kelm_image_screener, kelm_ip_image_screener_release>>;
using ImageRecord = std::unique_ptr<kelm_image, Releaser<kelm_image, kelm_image_release>>;

/// Gaussians of one variance whose means lie alike about 0.5, so that their masses on [0, 1] are equal too.
inline constexpr double kDarkMean = 0.3;
inline constexpr double kBrightMean = 0.7;
inline constexpr double kVariance = 0.04;

/// A classifier text of two equally likely classes, in which each listed factor has a Gaussian for each group that
/// measures it. The six factors that are measured on every scale need `groups` = 3.
struct ClassifierText {
    struct Factor {
        std::string name;
        int groups = 1;
        double badMean = kDarkMean;
        double goodMean = kBrightMean;
        double variance = kVariance;
    };

    std::vector<Factor> factors;

    [[nodiscard]] std::string text() const {
        std::string text =
            "[AClassifierParams]\nversion = 1.0\nclassesNumber = 2\nprobClass0 = 0.5\nprobClass1 = 0.5\n";
        text += "[EnabledFactors]\n";
        for (const Factor& factor : factors) text += factor.name + " = 1\n";
        for (const Factor& factor : factors) {
            for (int group = 0; group < factor.groups; ++group) {
                for (const auto& [label, mean] : {std::pair("class0", factor.badMean), {"class1", factor.goodMean}}) {
                    text += "[F_" + factor.name + std::to_string(group) + "/" + label +
                            "]\naType = Gaussian\nmean = " + std::to_string(mean) +
                            "\nvariance = " + std::to_string(factor.variance) + "\n";
                }
            }
        }
        return text;
    }
};

/// Every factor but `GradientFrequency`, which draws random numbers, for pictures whose scores must repeat.
inline std::string everyRepeatableFactor() {
    ClassifierText classifier;
    for (const char* name : {"Contrast", "OverExposure", "UnderExposure", "Incline", "BrightnessMean", "CropBlurPer"}) {
        classifier.factors.push_back({name});
    }
    for (const char* name : {"BlurPer", "BlurExtent", "NFeatures", "FPdistribution", "GradientEnergy", "MotionBlur"}) {
        classifier.factors.push_back({name, 3});
    }
    return classifier.text();
}

/// A recognizer for frames of this size.
inline Recognizer recognizerFor(int width, int height, int useTracker = 0, int detectionMode = KELM_DETECT_ALL) {
    Recognizer recognizer(kelm_vision_barcode_recognizer_init(useTracker, detectionMode));
    EXPECT_TRUE(recognizer);
    if (recognizer) {
        EXPECT_EQ(kelm_vision_barcode_recognizer_set_frame_size(recognizer.get(), width, height), 0);
    }
    return recognizer;
}

/// A QR code of `text` in byte mode, as the generator draws it; empty if it refuses.
inline ImageRecord qrImage(const std::string& text, int32_t level = KELM_QR_LEVEL_M) {
    const Generator generator(kelm_vision_barcode_generator_init());
    return ImageRecord(
        kelm_vision_barcode_generator_create_qr_image(generator.get(), text.c_str(), KELM_QR_MODE_BYTE, level, 0));
}

/// The pixels of a grey record as a matrix.
inline MatrixView<uint8_t> pixelsOf(const kelm_image& image) {
    return {image.data, static_cast<int>(image.height), static_cast<int>(image.width)};
}

/// A record that borrows the pixels of a frame.
inline kelm_image recordOf(const Matrix<uint8_t>& frame, uint32_t format = KELM_FORMAT_GRAY8) {
    return {.width = static_cast<uint32_t>(frame.cols()),
            .height = static_cast<uint32_t>(frame.rows()),
            .data = const_cast<uint8_t*>(frame.data()),
            .capacity = static_cast<uint32_t>(frame.elements().size()),
            .format = format,
            .description = nullptr};
}

/// What a recognizer reports for a frame.
struct Reading {
    int32_t count = -1;
    std::vector<std::string> texts;
    std::vector<std::string> types;

    bool operator==(const Reading&) const = default;
};

inline Reading read(kelm_barcode_recognizer* recognizer, const Matrix<uint8_t>& frame) {
    Reading reading;
    EXPECT_GE(kelm_vision_barcode_recognizer_process(recognizer, frame.data()), 0);
    reading.count = kelm_vision_barcode_recognizer_object_count(recognizer);
    for (int i = 0; i < reading.count; ++i) {
        const char* text = kelm_vision_barcode_recognizer_object_text(recognizer, i);
        const char* type = kelm_vision_barcode_recognizer_object_type(recognizer, i);
        reading.texts.emplace_back(text ? text : "(null)");
        reading.types.emplace_back(type ? type : "(null)");
    }
    return reading;
}

inline void PrintTo(const Reading& reading, std::ostream* out) {
    *out << reading.count << " results:";
    for (size_t i = 0; i < reading.texts.size(); ++i)
        *out << " " << reading.types[i] << " \"" << reading.texts[i] << '"';
}

}  // namespace kelm::test
