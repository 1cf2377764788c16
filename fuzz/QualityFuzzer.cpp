// Quality scoring over sizes and formats, through the C API. Two bytes choose the factors that the classifier enables
// and a byte its regions, the next bytes the call, the format index, the size and how much of the memory is missing;
// the rest, repeated, are the pixels. Every score and factor must be -1 or a number, and the probabilities lie in 0…1.

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "FuzzInput.h"
#include "kelm/image_quality.h"
#include "kelm/image_screener.h"
#include "quality/ImageQualityEstimatorImpl.h"

namespace kelm::fuzz {
namespace {

/// A classifier of the factors in `mask` whose every feature is a wide Gaussian in each class.
std::string classifierText(uint32_t mask, int regionNumber, int regionCluster) {
    QualityFactorSet factors;
    std::ostringstream text;
    text << "[AClassifierParams]\nversion = 1.0\nclassesNumber = 2\nprobClass0 = 0.4\nprobClass1 = 0.6\n"
         << "[AlgorithmParams]\nCropBlurPerRegionNumber = " << regionNumber
         << "\nCropBlurPerRegionCluster = " << regionCluster << "\n[EnabledFactors]\n";
    for (int index = 0; index < kQualityFactorCount; ++index) {
        const auto factor = static_cast<QualityFactor>(index);
        if ((mask >> index & 1) == 0) {
            factors.disableFactor(factor);
            continue;
        }
        text << qualityFactorName(factor) << " = 1\n";
    }
    for (const std::string& name : ImageQualityEstimatorImpl(factors).buildFeatureNames()) {
        for (int classIndex = 0; classIndex < 2; ++classIndex) {
            text << "[F_" << name << "/class" << classIndex << "]\naType = Gaussian\nmean = " << 0.3 + 0.4 * classIndex
                 << "\nvariance = 0.05\n";
        }
    }
    return text.str();
}

void requireScore(float value, bool probability) {
    require(value == -1 || std::isfinite(value), "a quality value is -1 or finite");
    if (probability) require(value == -1 || (value >= 0 && value <= 1), "a probability lies in 0…1");
}

/// `pattern` over and over, or zeros without one.
std::vector<uint8_t> pixelsFrom(std::span<const uint8_t> pattern, size_t count) {
    std::vector<uint8_t> pixels(count);
    for (size_t i = 0; !pattern.empty() && i < count; ++i) pixels[i] = pattern[i % pattern.size()];
    return pixels;
}

struct Scorers {
    const kelm_quality_evaluator& evaluator;
    const kelm_image_screener& screener;
};

void scoreOf(const Scorers& scorers, const kelm_image& image) {
    requireScore(kelm_ip_image_quality_score(&scorers.evaluator, image), true);
}

void blurOf(const Scorers& scorers, const kelm_image& image) {
    requireScore(kelm_ip_image_quality_blur(&scorers.evaluator, image), false);
    requireScore(kelm_ip_image_quality_motion_blur(&scorers.evaluator, image), false);
}

void factorsOf(const Scorers& scorers, const kelm_image& image) {
    // The raw form takes no capacity, so give it only what it may read.
    if (image.capacity < kelm_image_byte_size(image.format, image.width, image.height)) return;
    float record[KELM_FACTOR_RECORD_LENGTH];
    if (kelm_ip_image_quality_factors(&scorers.evaluator, image.width, image.height, image.data, image.format,
                                      record) == 0) {
        for (const float factor : record) requireScore(factor, false);
    }
}

void screen(const Scorers& scorers, const kelm_image& image) {
    const int32_t low = kelm_ip_image_screener_is_low_quality(&scorers.screener, image);
    require(low == 0 || low == 1, "an image is of low quality or not");
    float report[KELM_REPORT_LENGTH];
    kelm_ip_image_screener_get_all_quality_factors(&scorers.screener, image, report);
    for (const float value : report) requireScore(value, false);
    require(report[KELM_REPORT_LOW_QUALITY] == (low == 1 ? 1.0f : -1.0f), "the report agrees with the screener");
}

// Each call measures the image anew, so one call for each input keeps the fuzzer fast.
constexpr void (*kCalls[])(const Scorers&, const kelm_image&) = {scoreOf, blurOf, factorsOf, screen};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput input(data, size);
    const uint32_t mask = input.number<uint16_t>();
    const int regions = input.number<uint8_t>();
    const std::string text = classifierText(mask, regions % 16, regions / 16);

    kelm_quality_evaluator* evaluator = kelm_ip_image_quality_init(text.c_str());
    kelm_image_screener* screener = kelm_ip_image_screener_init(text.c_str());
    if (screener) static_cast<void>(kelm_ip_image_screener_add_classifier(screener, text.c_str()));

    const auto call = input.oneOf(kCalls);
    kelm_image image{};
    image.format = static_cast<uint32_t>(input.between(0, KELM_FORMAT_UNKNOWN));
    image.width = static_cast<uint32_t>(input.between(0, 400));
    image.height = static_cast<uint32_t>(input.between(0, input.flag() ? 12 : 400));
    const uint32_t needed = kelm_image_byte_size(image.format, image.width, image.height);
    const uint32_t missing = std::min<uint32_t>(needed, input.flag() ? input.between(0, 64) : 0);
    std::vector<uint8_t> pixels = pixelsFrom(input.rest(), needed - missing);
    image.data = pixels.empty() ? nullptr : pixels.data();
    image.capacity = static_cast<uint32_t>(pixels.size());

    if (evaluator && screener) call({*evaluator, *screener}, image);
    static_cast<void>(kelm_ip_image_quality_release(evaluator));
    static_cast<void>(kelm_ip_image_screener_release(screener));
    return 0;
}

}  // namespace kelm::fuzz
