#pragma once

#include <string>
#include <vector>

#include "features/corners/FASTDetector.h"

namespace kelm {

/// The names and defaults are those of the configuration's keys.
struct PyramidFASTParameters {
    /// `FASTParameters::pattern`.
    int cornerSize = 9;
    /// `FASTParameters::countTolerance`.
    int featuresDelta = 50;
    /// `FASTParameters::gridCellSize`, in pixels of the top level.
    int useGrid = 80;
    NonmaxType nonmaxType = NonmaxType::Neighbours;
    bool calcAngle = false;
    /// The top level is the first one above the image that has no more pixels than a square of this side.
    int topLevelWidth = 200;
    /// From 1 on, the top level itself, whatever `topLevelWidth` says. More than 9 count as 9.
    int layers = -1;
};

/// Finds FAST corners on a small level of the image's pyramid, which is cheap and favours larger structures, and
/// follows each down to full size, level by level, to the best of the four pixels under it.
///
/// The threshold and the grid act on the top level, and orientations are measured there. A pyramid that gets too small
/// to search ends early; if only the image itself is left, every candidate is reported, whatever its score. The region
/// is in full-size pixels and is left as it is. Features keep `kUnsetScaleCode`.
class PyramidFAST final : public FASTDetector {
public:
    explicit PyramidFAST(const PyramidFASTParameters& parameters);

    [[nodiscard]] std::string describe() const override;
    int detectOnImage(const Image& image, std::vector<FeaturePoint>& features, int wanted) override;

private:
    /// Level 0 and those above it, up to the top, for as long as `area` has room for a corner on them.
    [[nodiscard]] std::vector<ImagePtr> usableLevels(const Image& image, const Rect& area) const;

    /// Drops the candidates below `minScore` and moves the others down to `level` from the one above it.
    void refine(std::vector<CornerCandidate>& candidates, MatrixView<uint8_t> level, int minScore) const;

    int topLevelArea_;
    int layers_;
};

}  // namespace kelm
