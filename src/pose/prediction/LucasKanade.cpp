/*
 * Estimates one shift for the whole image, from coarse pyramid levels to finer ones.
 * `setFrameSize` has to succeed first, as it picks the levels and builds a tracker for each.
 * `predict` then hands each level's flow to the next finer one as its starting guess and scales
 * the last to the frame.
 */
#include "pose/prediction/LucasKanade.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace kelm {

LucasKanade::LucasKanade(int minLevelSize, int windowRadius, int levels, int gridStep)
    : minLevelSize_(minLevelSize),
      windowRadius_(windowRadius),
      levels_(std::min(levels, kMaxLevels)),
      gridStep_(gridStep) {}

bool LucasKanade::setFrameSize(Size size) {
    frameSize_ = size;
    workingLevel_ = core::pyramidLevelCount(size.width, size.height, minLevelSize_, minLevelSize_);

    activeLevels_.clear();
    // At 640 by 480 and a `minLevelSize_` of 80 this is 80 by 60 at level 3, followed by 40 by 30.
    Size levelSize(size.width >> workingLevel_, size.height >> workingLevel_);
    while (std::ssize(activeLevels_) < levels_) {
        const LKSampleGrid grid(levelSize, windowRadius_, gridStep_);
        if (grid.empty()) break;
        activeLevels_.emplace_back(levelSize, grid);
        levelSize = {levelSize.width / 2, levelSize.height / 2};
    }
    return !activeLevels_.empty();
}

bool LucasKanade::predict(const ImagePtr& previous, const ImagePtr& current) {
    if (activeLevels_.empty() || previous->size() != frameSize_ || current->size() != frameSize_) return false;

    std::optional<Vector2D> flow;
    for (int k = static_cast<int>(activeLevels_.size()) - 1; k >= 0; --k) {
        const ImagePtr before = previous->getPyramidLevel(workingLevel_ + k);
        const ImagePtr after = current->getPyramidLevel(workingLevel_ + k);
        if (!before || !after) return false;
        // The flow doubles because a pixel of the coarser level spans two here. If that level
        // found nothing, the guess is 0, so the finest level alone decides on success.
        flow = activeLevels_[k].trackLevel(*before, *after, 2.0f * flow.value_or(Vector2D()));
    }

    hasMotion_ = flow.has_value();
    if (!flow) return false;

    const auto largerSide = static_cast<float>(std::max(frameSize_.width, frameSize_.height));
    // Level 3 has pixels 8 wide: a flow of 1.5 is 12 pixels of the frame, or 0.01875 of 640.
    setShift(*flow * std::ldexp(1.0f, workingLevel_) / largerSide);
    return true;
}

}  // namespace kelm
