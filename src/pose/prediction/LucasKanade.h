#pragma once

#include <string>
#include <vector>

#include "pose/prediction/LucasKanadeLevel.h"
#include "pose/prediction/MotionPredictor.h"

namespace kelm {

/// Finds the shift of the whole image by a coarse-to-fine Lucas-Kanade search over a few small pyramid levels. The
/// shift is in units of the larger side of the frame, and resolves about half a pixel of the finest of those levels.
class LucasKanade final : public MotionPredictor {
public:
    static constexpr int kMaxLevels = 5;

    /// Searches the first pyramid level with no side above `minLevelSize` and coarser ones, at most `levels` in all.
    /// The flow is measured in squares of side 2 `windowRadius` + 1 whose centres are `gridStep` apart.
    LucasKanade(int minLevelSize, int windowRadius, int levels, int gridStep);

    [[nodiscard]] std::string name() const override { return "Lucas-Kanade predictor"; }

    /// False if not even the finest level has room for a window, as with frames much wider than they are high.
    [[nodiscard]] bool setFrameSize(Size size) override;

    /// Every success counts as a movement. A search that fails clears `hasMotion` and leaves `motion`. Images that are
    /// not of the frame size, or have no luminance, give false and change nothing.
    [[nodiscard]] bool predict(const ImagePtr& previous, const ImagePtr& current) override;

private:
    int minLevelSize_;
    int windowRadius_;
    int levels_;
    int gridStep_;
    Size frameSize_;
    int workingLevel_ = 0;
    std::vector<LucasKanadeLevel> activeLevels_;  ///< Finest first.
};

}  // namespace kelm
