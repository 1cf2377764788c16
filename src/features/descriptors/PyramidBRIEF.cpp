/*
 * Describes features on a reduced image while their positions and scales stay those of the full
 * image. setImage picks the pyramid level and sets shift_, which compute relies on, so it has to
 * run first. compute adds the scaled test offsets to the feature's position in fixed point and
 * gets to pixels of the level with a single shift.
 */
#include "features/descriptors/PyramidBRIEF.h"

#include <algorithm>
#include <utility>

#include "core/Saturate.h"
#include "features/descriptors/BoxSampler.h"

namespace kelm {
namespace {

constexpr int kFractionBits = 10;

int64_t fixedPointScale(const FeaturePoint& feature) {
    // Read as a scale, the unset code would be 1/32 and put the whole pattern on 2 × 2 pixels.
    const uint16_t code = feature.scaleCode == kUnsetScaleCode ? kUnitScaleCode : feature.scaleCode;
    // A scale of 1 becomes 1024 and one of 1.5 becomes 1536.
    return saturateCast<int32_t>(scaleOfCode(code) * (1 << kFractionBits));
}

}  // namespace

PyramidBRIEF::PyramidBRIEF(int byteCount, int levels, int minLevelSize)
    : BRIEF(byteCount), levels_(std::max(levels, 1)), minLevelSize_(minLevelSize) {}

int PyramidBRIEF::recordLength() const {
    return saturateCast<int>(int64_t{blockLength()} * levels_ + 1);
}

std::string PyramidBRIEF::describe() const {
    return BRIEF::describe() + ", Pyramid size " + std::to_string(levels_);
}

void PyramidBRIEF::setImage(ImagePtr image) {
    // A patch is the span of the test points, which the level leaves alone, and a box of 8 pixels of that level.
    constexpr int kPatternSpan = 29;
    constexpr int64_t kBoxSpan = kPatchSize - kPatternSpan;

    // The level has to be read before the image is moved from below.
    const int level = image ? image->pyramidLevelCount(minLevelSize_, -1) : 0;
    shift_ = level + kFractionBits;
    // At level 2 this is 8 · 4 + 29 = 61. Without an image the last size stays.
    if (image) levelPatchSize_ = saturateCast<int>((kBoxSpan << level) + kPatternSpan);
    setImageAtLevel(std::move(image), level);
}

void PyramidBRIEF::compute(DescriptorRecord& record, const FeaturePoint& feature) const {
    const std::span data = beginRecord(record);
    // Only picks the block to fill; the level of the image is in shift_.
    const int level = std::clamp<int>(feature.levelCode, 0, levels_ - 1);
    data[0] = static_cast<uint8_t>(level);
    if (!integral()) return;

    const int64_t scale = fixedPointScale(feature);
    const int64_t x = int64_t{feature.x} << kFractionBits;
    const int64_t y = int64_t{feature.y} << kFractionBits;
    const BoxSampler boxes(*integral(), (kBoxHalfSide * scale) >> shift_);
    const auto sumAt = [&](Point2D offset) {
        // For x = 100, an offset of 3 and scale 2 on level 1, this is (102400 + 6144) >> 11 = 53,
        // the same as (100 + 6) / 2.
        return boxes.sumAround((x + offset.x * scale) >> shift_, (y + offset.y * scale) >> shift_);
    };
    pattern().runTests(feature.orientation, sumAt, data.subspan(1 + level * blockLength(), blockLength()));
}

ChainPyramidBRIEF::ChainPyramidBRIEF(int byteCount, int levels, int minLevelSize)
    : PyramidBRIEF(byteCount, levels, minLevelSize) {
    drawPattern(TestPattern::Layout::Chain);
}

std::string ChainPyramidBRIEF::describe() const {
    return PyramidBRIEF::describe() + ", Chained";
}

}  // namespace kelm
