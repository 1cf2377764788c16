#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "features/Frame.h"
#include "features/ImageRegion.h"
#include "features/matching/MatchRecord.h"
#include "math/geometry/PointCorrespondence.h"

namespace kelm {

/// Finds features in images. A detector may adapt from one frame to the next, and serves one thread at a time.
class FeatureDetector {
public:
    FeatureDetector(const FeatureDetector&) = delete;
    FeatureDetector& operator=(const FeatureDetector&) = delete;
    virtual ~FeatureDetector() = default;

    /// Appends what it finds in the frame's image to the frame's features. Each detector says how it reads `wanted`,
    /// the number asked for, and must expect a frame without an image.
    virtual void detect(Frame& frame, int wanted) = 0;

    /// One line about the detector and its parameters.
    [[nodiscard]] virtual std::string describe() const = 0;

    /// Where the detector searches, for the caller to read and move; null if that is always the whole image.
    [[nodiscard]] virtual ImageRegion* region() { return nullptr; }

    /// The region that the application focuses on, if the detector has one.
    [[nodiscard]] virtual ImageRegion* secondaryRegion() { return nullptr; }

    /// Appends the 2D-3D correspondences that a match stands for, and a weight for each. The default is one, from the
    /// match's model point to the ray of its feature in `query`, or none if `query` lacks that feature.
    virtual void addCorrespondence(const MatchRecord& match, const Frame& query,
                                   std::vector<PointCorrespondence>& correspondences,
                                   std::vector<int32_t>& weights) const;

protected:
    FeatureDetector() = default;
};

/// A new frame of `image` with what `detector` finds in it; never empty. The detector sees a focal factor of 1.
[[nodiscard]] FramePtr detectFrame(FeatureDetector& detector, ImagePtr image, uint32_t frameId, int wanted);
/// The same, with the frame taken by `camera`, which the detector sees at the image's size.
[[nodiscard]] FramePtr detectFrame(FeatureDetector& detector, ImagePtr image, uint32_t frameId, int wanted,
                                   const Camera& camera);

}  // namespace kelm
