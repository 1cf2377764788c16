/*
 * Names the quality factors and reduces the full slot array to the enabled features.
 * `featureCount` and `pack` apply the same slot test, so the count equals the length of the packed
 * vector.
 */
#include "quality/QualityFactors.h"

namespace kelm {

std::string_view qualityFactorName(QualityFactor factor) {
    // Indexed by the enum value, so the order must follow `QualityFactor`. The names are also keys
    // in stored classifiers.
    static constexpr std::array<std::string_view, kQualityFactorCount> kNames{
        "Contrast",       "BlurPer",        "BlurExtent",       "OverExposure",   "UnderExposure",
        "NFeatures",      "FPdistribution", "Incline",          "GradientEnergy", "MotionBlur",
        "BrightnessMean", "CropBlurPer",    "GradientFrequency"};
    // As an unsigned index a negative value becomes huge, so one comparison covers both ends.
    const auto index = static_cast<size_t>(factor);
    return index < kNames.size() ? kNames[index] : "Incorrect quality factor";
}

// False for a factor outside this list even when it is enabled, such as `Contrast`.
bool QualityFactorSet::isMultiValueFactorEnabled(QualityFactor factor) const {
    switch (factor) {
        case QualityFactor::BlurPer:
        case QualityFactor::BlurExtent:
        case QualityFactor::NFeatures:
        case QualityFactor::FPdistribution:
        case QualityFactor::GradientEnergy:
        case QualityFactor::MotionBlur: return isFactorEnabled(factor);
        default: return false;
    }
}

int QualityFactorSet::featureCount() const {
    int count = 0;
    for (int slot = 0; slot < kFactorSlotCount; ++slot) count += isSlotEnabled(slot) ? 1 : 0;
    return count;
}

std::vector<float> QualityFactorSet::pack(std::span<const float, kFactorSlotCount> slots) const {
    std::vector<float> features;
    features.reserve(slots.size());
    // Ascending slot order, as in `buildFeatureNames`; the model identifies features by position
    // alone.
    for (int slot = 0; slot < kFactorSlotCount; ++slot) {
        if (isSlotEnabled(slot)) features.push_back(slots[slot]);
    }
    return features;
}

}  // namespace kelm
