#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace kelm {

/// The measures by which an image is judged. All but `GradientEnergy` lie between 0 and 1.
enum class QualityFactor : int32_t {
    Contrast = 0,            ///< The range of grey levels that holds the central 99 % of the pixels.
    BlurPer = 1,             ///< The share of sharp edges: despite its name it rises with sharpness.
    BlurExtent = 2,          ///< The share of gradual edges that have lost their finest detail.
    OverExposure = 3,        ///< The share of the commonest very bright level.
    UnderExposure = 4,       ///< The share of the commonest very dark level.
    NFeatures = 5,           ///< The fourth root of the number of corners, scaled.
    FPdistribution = 6,      ///< How much the corners crowd into the centre.
    Incline = 7,             ///< How far the dominant line direction is from the axes.
    GradientEnergy = 8,      ///< The logarithm of the gradients' strength in their weakest direction.
    MotionBlur = 9,          ///< How much stronger the gradients are in one direction than across it.
    BrightnessMean = 10,     ///< The mean grey level.
    CropBlurPer = 11,        ///< `BlurPer` of the sharpest region.
    GradientFrequency = 12,  ///< The share of random uphill walks that go far before they meet an edge.
};

inline constexpr int kQualityFactorCount = 13;

/// Group g holds the factors of the working image halved g times.
inline constexpr int kFactorGroupCount = 3;
inline constexpr int kFactorSlotCount = kFactorGroupCount * kQualityFactorCount;

/// The value of a factor that is disabled or could not be measured.
inline constexpr float kNoFactor = -1.0f;

/// Every factor of every group, in the order of `factorSlot`.
using FactorSlots = std::array<float, kFactorSlotCount>;

inline constexpr FactorSlots kNoFactors = [] {
    FactorSlots slots{};
    slots.fill(kNoFactor);
    return slots;
}();

[[nodiscard]] constexpr int factorSlot(QualityFactor factor, int group = 0) {
    return group * kQualityFactorCount + static_cast<int>(factor);
}
[[nodiscard]] constexpr QualityFactor factorOfSlot(int slot) {
    return static_cast<QualityFactor>(slot % kQualityFactorCount);
}
[[nodiscard]] constexpr int groupOfSlot(int slot) {
    return slot / kQualityFactorCount;
}

/// The enumerator's name, as classifier texts spell it, or "Incorrect quality factor".
[[nodiscard]] std::string_view qualityFactorName(QualityFactor factor);

/// The factors that a classifier uses, at first all of them, and the parameters of `CropBlurPer`.
///
/// The enabled slots, in their order, are the classifier's features.
class QualityFactorSet {
public:
    [[nodiscard]] uint32_t mask() const { return mask_; }
    [[nodiscard]] bool isFactorEnabled(QualityFactor factor) const { return (mask_ & bitOf(factor)) != 0; }
    void enableFactor(QualityFactor factor) { mask_ |= bitOf(factor); }
    void disableFactor(QualityFactor factor) { mask_ &= ~bitOf(factor); }

    /// Whether the factor is enabled and is one of the six that are measured on every scale.
    [[nodiscard]] bool isMultiValueFactorEnabled(QualityFactor factor) const;

    [[nodiscard]] bool isEnabledInGroup(QualityFactor factor, int group) const {
        return group == 0 ? isFactorEnabled(factor) : isMultiValueFactorEnabled(factor);
    }
    [[nodiscard]] bool isSlotEnabled(int slot) const { return isEnabledInGroup(factorOfSlot(slot), groupOfSlot(slot)); }

    /// The number of enabled slots.
    [[nodiscard]] int featureCount() const;

    /// The values of the enabled slots.
    [[nodiscard]] std::vector<float> pack(std::span<const float, kFactorSlotCount> slots) const;

    /// `CropBlurPer` cuts the image into this many regions each way.
    [[nodiscard]] int cropBlurPerRegionNumber() const { return regionNumber_; }
    void setCropBlurPerRegionNumber(int number) { regionNumber_ = number; }

    /// The part that it measures spans at least this many regions each way.
    [[nodiscard]] int cropBlurPerRegionCluster() const { return regionCluster_; }
    void setCropBlurPerRegionCluster(int cluster) { regionCluster_ = cluster; }

    bool operator==(const QualityFactorSet&) const = default;

private:
    [[nodiscard]] static constexpr uint32_t bitOf(QualityFactor factor) {
        return uint32_t{1} << (static_cast<uint32_t>(factor) & 31);
    }

    uint32_t mask_ = (1 << kQualityFactorCount) - 1;
    int regionNumber_ = 5;
    int regionCluster_ = 2;
};

}  // namespace kelm
