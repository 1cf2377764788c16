#pragma once

#include <span>
#include <string>
#include <vector>

#include "features/FeatureDetector.h"
#include "features/lines/EdgeLineExtractor.h"

namespace kelm {

/// Reports the straight edges of one pyramid level as features of kind `LineSegment`; see `lineFeature`.
class LineDetector : public FeatureDetector {
public:
    /// Works on the first pyramid level of which neither side exceeds `levelSize`. A segment has at least `minLength`
    /// points there. `countTolerance` serves only `adaptThreshold`.
    LineDetector(int minLength, int countTolerance, int anchorThreshold, int levelSize);

    /// `wanted` is only a guide: see `limitSegments`.
    void detect(Frame& frame, int wanted) override;
    [[nodiscard]] std::string describe() const override { return "Line detector"; }

    /// Appends the features of an image that is `levelCode` half octaves smaller than full size. Returns how many
    /// segments there were before `limitSegments` cut any off.
    int detectLevel(const Image& image, std::vector<FeaturePoint>& features, int wanted, int levelCode);

    /// The length cut: only segments of more points are reported. If there are more than `wanted`, it is the point
    /// count of the `wanted`-th longest, held within 8 to 31, or 32 when none is wanted. So long segments can exceed
    /// the number, and those that tie at the cut all go.
    [[nodiscard]] int limitSegments(std::span<const EdgeSegment> segments, int wanted) const;

    /// Makes later detections sparser or denser when `count` misses `target` by more than the tolerance. A target of 0
    /// stands for 1000.
    void adaptThreshold(int count, int target);

    [[nodiscard]] int minLength() const { return parameters_.straightness.minLength; }
    [[nodiscard]] int scanInterval() const { return parameters_.scanInterval; }

protected:
    static constexpr int kDefaultAnchorThreshold = 4;
    static constexpr int kDefaultLevelSize = 400;

private:
    EdgeLineExtractor extractor_;
    EdgeLineExtractor::Parameters parameters_;
    int countTolerance_;
    int levelSize_;
};

}  // namespace kelm
