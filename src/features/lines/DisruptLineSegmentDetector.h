#pragma once

#include <span>
#include <string>

#include "features/lines/LineDetector.h"

namespace kelm {

/// Finds lines in the full-size image and joins the pieces of interrupted ones with `mergeSegments`.
class DisruptLineSegmentDetector final : public LineDetector {
public:
    /// `mergeGap` is the widest gap that is bridged, as a fraction of the shorter piece's length.
    explicit DisruptLineSegmentDetector(float mergeGap);

    void detect(Frame& frame, int wanted) override;
    [[nodiscard]] std::string describe() const override { return "Disrupt line segment detector"; }

    /// Only stronger features are reported. It is 0 unless there are more than `wanted`, and then the strength of the
    /// `wanted`-th strongest, up to 99.
    [[nodiscard]] static int strengthThreshold(std::span<const FeaturePoint> features, int wanted);

private:
    float mergeGap_;
};

}  // namespace kelm
