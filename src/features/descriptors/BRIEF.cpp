#include "features/descriptors/BRIEF.h"

#include <algorithm>
#include <utility>

#include "core/Settings.h"
#include "features/descriptors/BoxSampler.h"

namespace kelm {

BRIEF::BRIEF(int byteCount)
    : byteCount_(std::clamp(byteCount, 0, kMaxByteCount)), pattern_(TestPattern::Layout::Pairs, 8 * byteCount_) {}

std::string BRIEF::describe() const {
    return "BRIEF-" + std::to_string(byteCount_) + ", Patch size " + std::to_string(kPatchSize) + ", Blur size " +
           std::to_string(2 * kBoxHalfSide + 1);
}

void BRIEF::setImage(ImagePtr image) {
    setImageAtLevel(std::move(image), 0);
}

void BRIEF::setImageAtLevel(ImagePtr image, int level) {
    // Let go first, so that an image which was written since can rebuild its integral in the same memory.
    integral_.reset();
    if (const ImagePtr reduced = image ? image->getPyramidLevel(level) : nullptr) integral_ = reduced->getIntegral(0);
    FeatureDescriptor::setImage(std::move(image));
}

void BRIEF::compute(DescriptorRecord& record, const FeaturePoint& feature) const {
    const std::span block = beginRecord(record);
    if (!integral_) return;

    const BoxSampler boxes(*integral_, kBoxHalfSide);
    const auto sumAt = [&](Point2D offset) { return boxes.sumAround(feature.x + offset.x, feature.y + offset.y); };
    pattern_.runTests(feature.orientation, sumAt, block);
}

bool BRIEF::saveParameters(std::string_view section, Settings& settings) const {
    std::string text;
    for (const Point2D point : testLocations().first(testPointCount())) {
        text += std::to_string(point.x) + ' ' + std::to_string(point.y) + ' ';
    }
    return settings.setGroupValue("", section, "testLocations", text) &&
           FeatureDescriptor::saveParameters(section, settings);
}

}  // namespace kelm
