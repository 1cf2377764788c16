#pragma once

#include <optional>
#include <string>
#include <vector>

#include "features/FeatureDetector.h"
#include "features/lines/EdgeLineExtractor.h"

namespace kelm {

/// Reports the few longest straight edges of an image as features of kind `LineSegment`; see `lineFeature`.
///
/// It searches at an eighth of the size, then measures each candidate again at full size in two small windows, a
/// quarter of the way in from its ends. One whose direction is not confirmed there is dropped. `strength` counts the
/// points of the small image.
class StableLineSegmentDetector final : public FeatureDetector {
public:
    /// Adds at most `wanted` features, the strongest first.
    void detect(Frame& frame, int wanted) override;
    [[nodiscard]] std::string describe() const override { return "Stable line segment detector"; }

    void detectSegments(const Image& image, std::vector<FeaturePoint>& features, int wanted);

private:
    enum class End { Start, Finish };

    [[nodiscard]] std::optional<EdgeSegment> refineSegment(const Image& image, const EdgeSegment& segment);
    [[nodiscard]] std::optional<Vector2D> refineEnd(const Image& image, const EdgeSegment& segment, End end);

    /// One for each image size, so that neither allocates from frame to frame.
    EdgeLineExtractor mainExtractor_;
    EdgeLineExtractor refineExtractor_;
};

}  // namespace kelm
