#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "image/PixelFormat.h"
#include "quality/QualityFactors.h"

namespace kelm {

class ImageQualityEstimatorImpl;

enum class ClassifierLoadResult : uint32_t { Loaded = 0, Failed = 1 };

enum class QualityVerdict : int32_t { Unusable = -1, Good = 0, Low = 1 };

/// What a slot of `FactorSlots` holds.
struct QualityFactorInfo {
    int index = 0;
    int group = 0;
    std::string_view name;
};

/// A caller's picture, which is only read, and only during the call. Of a planar format the luminance plane is enough.
///
/// It is unusable if a side is below 1, the format is not supported, `pixels` is too short, or it is more than about
/// 7000 times as long as it is wide.
struct StillImage {
    std::span<const uint8_t> pixels;
    int width = 0;
    int height = 0;
    PixelFormat format = PIXEL_NONE;
};

/// Scores still images: measures the quality factors that its classifier asks for, on a sample of about 150000 pixels,
/// and gives them to the classifier's naive-Bayes model. It serves one thread at a time.
///
/// `QualityFactor::GradientFrequency` draws from `rand()`, so with it a picture scores slightly differently each time.
/// To train a classifier, see `ImageQualityEstimatorImpl`.
class ImageQualityEstimator {
public:
    /// The score of an unusable picture, and of any picture without a usable model.
    static constexpr float kNoScore = -1.0f;

    /// Scores from here on mean good quality.
    static constexpr float kGoodQuality = 0.5f;

    /// What `getQualityFactors` returns when it has written nothing.
    static constexpr int kUnusableInput = -1;

    /// Loads "classifier.txt" from the working directory if it can. Otherwise all factors are enabled, with no model.
    ImageQualityEstimator();
    ~ImageQualityEstimator();

    /// Frees the classifier, which leaves all factors enabled and no model. The destructor needs no such call.
    void release();

    /// Replace the classifier by that of a text, or of the file or resource `name`; see `QualityEstimatorSerializer`.
    /// A failure, which a null text is too, changes nothing.
    [[nodiscard]] ClassifierLoadResult loadFromText(const char* text);
    [[nodiscard]] ClassifierLoadResult loadFromStream(const std::string& name);

    /// RGBA, BGRA, ARGB, and the formats that start with a luminance plane.
    [[nodiscard]] static bool isFormatSupported(PixelFormat format);

    /// The probability that the picture is of good quality, or `kNoScore`; never NaN.
    [[nodiscard]] float qualityScore(const StillImage& image) const;

    /// Without a usable model every usable picture is `Low`.
    [[nodiscard]] QualityVerdict isLowQuality(const StillImage& image) const;

    /// Writes as many of the `FactorSlots` as `out` has room for, with `kNoFactor` in the disabled ones, and measures
    /// no group beyond them. Returns `kUnusableInput` for such a picture or a null `out`; otherwise 0 if `out` has
    /// exactly `kFactorSlotCount` elements, and that count if it has not.
    [[nodiscard]] int getQualityFactors(const StillImage& image, std::span<float> out) const;

    /// The score of `FactorSlots`, whatever the disabled ones hold; minus `kFactorSlotCount` for another length.
    [[nodiscard]] float classify(std::span<const float> values) const;

    /// Nothing for an index that is not a slot's.
    [[nodiscard]] static std::optional<QualityFactorInfo> factorInfo(int index);

private:
    std::unique_ptr<ImageQualityEstimatorImpl> impl_;
};

}  // namespace kelm
