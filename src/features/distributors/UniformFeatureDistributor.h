#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "features/FeatureDetector.h"

namespace kelm {

/// Places features on a regular lattice, whatever the image shows, to give dense trackers evenly spread samples.
class UniformFeatureDistributor final : public FeatureDetector {
public:
    static constexpr int kMaxPoints = 2500;

    /// Without a valid region the lattice stays `margin` pixels from the image's edges.
    explicit UniformFeatureDistributor(uint16_t margin) : margin_(margin) {}

    void detect(Frame& frame, int wanted) override;
    [[nodiscard]] std::string describe() const override { return "Uniform Feature Distributor"; }

    /// Detection clips it to the image. If nothing is left, the margin applies.
    [[nodiscard]] ImageRegion* region() override { return &region_; }

    /// Appends, row by row, a nearly square lattice of at most `wanted` and at most `kMaxPoints` distinct pixels that
    /// reaches from edge to edge of `area`. A single column or row lies on its left or top edge.
    static void distribute(std::vector<FeaturePoint>& features, const Rect& area, int wanted);

private:
    int margin_;
    ImageRegion region_;
};

}  // namespace kelm
