/*
 * Measures the quality factors of an image and lays them out for the model. `measureSlots` takes a
 * working sample and runs the measure functions on it once for each group, halving the sample
 * between groups; a `GroupRecorder` puts the results into the slots of that group.
 * `computeFactors` packs the slots into a feature row, and `extractQualityFactors` collects such
 * rows from files for training. Slots, names and packed features share one order, which ties a
 * feature to its distribution in the model.
 */
#include "quality/ImageQualityEstimatorImpl.h"

#include <algorithm>

#include "core/Log.h"
#include "image/io/ImageFile.h"
#include "quality/WorkingImage.h"
#include "quality/measures/CropBlur.h"
#include "quality/measures/FeatureMeasures.h"
#include "quality/measures/GradientFrequency.h"
#include "quality/measures/HistogramMeasures.h"
#include "quality/measures/MotionBlur.h"
#include "quality/measures/WaveletBlur.h"

namespace kelm {
namespace {

using enum QualityFactor;

/// Fills the slots of one group. Most measures yield several factors at once, of which the disabled ones are dropped.
class GroupRecorder {
public:
    // Keeps references to the factor set and the slots, so both must outlive the recorder.
    GroupRecorder(const QualityFactorSet& factors, int group, FactorSlots& slots)
        : factors_(factors), group_(group), slots_(slots) {}

    /// Whether any of them is enabled in the group.
    template <typename... Factors>
    [[nodiscard]] bool wants(Factors... factor) const {
        // The fold stops at the first enabled factor.
        return (factors_.isEnabledInGroup(factor, group_) || ...);
    }

    // A disabled factor is dropped here, so its slot keeps the `kNoFactor` it was filled with.
    // Callers may therefore record everything a measure yields.
    void record(QualityFactor factor, float value) {
        if (wants(factor)) slots_[factorSlot(factor, group_)] = value;
    }

private:
    const QualityFactorSet& factors_;
    int group_;
    FactorSlots& slots_;
};

void measureHistogram(const Image& image, GroupRecorder& group) {
    constexpr float kContrastShare = 0.99f;
    constexpr float kWhite = 255;
    // One histogram serves all four factors, so it is built unless all of them are disabled in
    // this group.
    if (!group.wants(Contrast, OverExposure, UnderExposure, BrightnessMean)) return;

    ByteHistogram histogram;
    core::luminanceHistogram(image, histogram);
    group.record(Contrast, core::contrast(histogram, kContrastShare));
    group.record(OverExposure, core::overExposure(histogram));
    group.record(UnderExposure, core::underExposure(histogram));
    // Scales the mean to the range 0 to 1: a mean bin of 102 gives 102 / 255 = 0.4.
    group.record(BrightnessMean, histogram.meanBin() / kWhite);
}

void measureEdges(const Image& image, const RegionGrid& grid, GroupRecorder& group) {
    constexpr int kEdgeThreshold = 30;
    if (!group.wants(BlurPer, BlurExtent, CropBlurPer)) return;

    const std::optional<WaveletEdgeMaps> maps = core::waveletEdgeMaps(image);
    // Without edge maps the three blur slots stay at `kNoFactor`, and the other measures still
    // run.
    if (!maps) return;
    const WaveletBlurScores scores = core::waveletBlur(*maps, kEdgeThreshold);
    group.record(BlurPer, scores.per);
    group.record(BlurExtent, scores.extent);
    // `record` would drop an unwanted value anyway, but this check also keeps `grid` away from
    // `cropBlur`. The serializer accepts a grid that is not valid as long as `CropBlurPer` is
    // disabled.
    if (group.wants(CropBlurPer)) group.record(CropBlurPer, core::cropBlur(*maps, grid, kEdgeThreshold));
}

void measureFeatures(const Image& image, GroupRecorder& group) {
    // Both factors come from one call, whereas `Incline` needs a separate one and is checked on
    // its own.
    if (group.wants(NFeatures, FPdistribution)) {
        const CornerScores scores = featureMeasures(image);
        group.record(NFeatures, scores.count);
        group.record(FPdistribution, scores.centrality);
    }
    if (group.wants(Incline)) group.record(Incline, incline(dominantLineDirection(image)));
}

void measureGradients(const Image& image, GroupRecorder& group) {
    if (!group.wants(GradientEnergy, MotionBlur)) return;

    const GradientScores scores = core::motionBlur(image);
    group.record(GradientEnergy, scores.energy);
    group.record(MotionBlur, scores.anisotropy);
}

void measureWalks(const Image& image, GroupRecorder& group) {
    constexpr uint32_t kWalks = 200;
    constexpr int kRadiiPerSide = 50;
    constexpr int kRadiiPerLongWalk = 10;
    constexpr float kEdgeSlope = 0.5f;
    if (!group.wants(GradientFrequency)) return;

    // The radius follows the shorter side, in whole pixels: 1920 × 1080 gives 1080 / 50 = 21, and
    // so a long walk of 210. Below 50 pixels the division gives 0.
    const int radius = std::min(image.width(), image.height()) / kRadiiPerSide;
    const GradientWalkParams params =
        core::gradientWalkParams(kWalks, radius, static_cast<float>(kRadiiPerLongWalk * radius), kEdgeSlope);
    group.record(GradientFrequency, core::gradientFrequency(params, image));
}

}  // namespace

// Visits the slots in the same order as `QualityFactorSet::pack`, so with `onlyEnabled` the name
// at index i belongs to feature i. The serializer relies on this to match sections to features.
std::vector<std::string> ImageQualityEstimatorImpl::buildFeatureNames(bool onlyEnabled) const {
    std::vector<std::string> names;
    for (int slot = 0; slot < kFactorSlotCount; ++slot) {
        if (onlyEnabled && !factors_.isSlotEnabled(slot)) continue;
        names.push_back(std::string(qualityFactorName(factorOfSlot(slot))) + std::to_string(groupOfSlot(slot)));
    }
    return names;
}

std::optional<FactorSlots> ImageQualityEstimatorImpl::measureSlots(const Image& image, int groups) const {
    ImagePtr scale = sampleWorkingImage(image);
    if (!scale) return std::nullopt;

    const int regions = factors_.cropBlurPerRegionNumber();
    const RegionGrid grid{regions, regions, factors_.cropBlurPerRegionCluster()};
    // Starts with every slot at `kNoFactor`, so whatever is disabled, not reached or not
    // measurable needs no further handling.
    FactorSlots slots = kNoFactors;
    // Ends early once `getHalfSize` gives no image; the remaining groups then keep `kNoFactor`,
    // and the result still counts as measured.
    for (int g = 0; g < std::min(groups, kFactorGroupCount) && scale; ++g) {
        GroupRecorder group(factors_, g, slots);
        measureHistogram(*scale, group);
        measureEdges(*scale, grid, group);
        measureFeatures(*scale, group);
        measureGradients(*scale, group);
        // The walks go over the caller's picture itself, not over a sample of it.
        measureWalks(image, group);
        scale = scale->getHalfSize();
    }
    return slots;
}

bool ImageQualityEstimatorImpl::computeFactors(const Image& image, std::span<float> out) const {
    // Checked before the costly measuring, and it guarantees that the copy below fits `out`.
    if (std::ssize(out) != factors_.featureCount()) return false;
    const std::optional<FactorSlots> slots = measureSlots(image);
    if (!slots) return false;

    const std::vector<float> features = factors_.pack(*slots);
    std::copy(features.begin(), features.end(), out.begin());
    return true;
}

void ImageQualityEstimatorImpl::extractQualityFactors(std::span<const std::string> fileNames,
                                                      Matrix<float>& samples) const {
    // Shaping and filling come first, so a file skipped below still has its row and row i stays
    // with file i.
    samples.reshape(static_cast<int>(fileNames.size()), factors_.featureCount());
    samples.fill(kNoFactor);

    // One buffer is reused for all the files, with the length that `computeFactors` demands.
    std::vector<float> features(samples.cols());
    for (int row = 0; row < samples.rows(); ++row) {
        const std::string& fileName = fileNames[row];
        if (core::readContainerType(fileName) == ImageContainerType::Unknown) continue;

        const ImagePtr image = Image::load(fileName, PIXEL_GRAY8);
        KELM_LOG(Info, Core, "Image processing %s\n", fileName.c_str());
        // The row must be skipped on failure: `computeFactors` then writes nothing, and `features`
        // could still hold the values of an earlier file.
        if (!image || !computeFactors(*image, features)) continue;
        samples.window(row, 0, 1, samples.cols()).copyFrom({features.data(), 1, samples.cols()});
    }
}

}  // namespace kelm
