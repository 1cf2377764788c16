#pragma once

#include <string>

#include "features/Frame.h"
#include "features/lines/StableLineSegmentDetector.h"
#include "pose/prediction/MotionPredictor.h"

namespace kelm {

/// Estimates a turn about the image's centre and a shift, in frame widths, from the long straight edges of two frames.
///
/// It holds on to the last two images, and does not search one again that comes back as `previous`.
class LinesPredictor final : public MotionPredictor {
public:
    [[nodiscard]] std::string name() const override { return "Lines-based predictor"; }

    /// Always true.
    [[nodiscard]] bool setFrameSize(Size size) override;

    /// False, with the identity as motion, unless at least two lines are found again and they agree on a shift or on a
    /// turn of more than 2°. So identical images give false.
    [[nodiscard]] bool predict(const ImagePtr& previous, const ImagePtr& current) override;

private:
    void detectFrames(const ImagePtr& previous, const ImagePtr& current);

    Size frameSize_;
    FramePtr previousFrame_;
    FramePtr currentFrame_;
    StableLineSegmentDetector detector_;
};

}  // namespace kelm
