#pragma once

#include <span>
#include <string>
#include <vector>

#include "pose/calculators/CameraPoseCalculator.h"

namespace kelm {

/// Estimates the relative pose of two views of a general scene by the eight-point method, in the conventions of
/// "EpipolarGeometry.h". The translation has length 1 unless an average depth is set. The default threshold is 0.001.
class EssentialMatrix final : public CameraPoseCalculator {
public:
    EssentialMatrix();

    [[nodiscard]] const Matrix3x3& essential() const { return essential_; }

    /// The mean depth, for the first camera, to which `refine` scales the scene; 0.001 or less for none.
    void setAverageDepth(float depth) { averageDepth_ = depth; }
    [[nodiscard]] float averageDepth() const { return averageDepth_; }

    /// A pose without translation is replaced by a unit step along z. The zero matrix stands for no prior: nothing is
    /// an inlier of it.
    void setPose(const Matrix4x4& pose) override;

    void setUseReferenceDirections(bool /*use*/) override {}

    /// `fit` to a whole set, without making it the calculator's correspondences.
    [[nodiscard]] bool fitAll(const std::vector<PointCorrespondence>& correspondences);

    /// Makes current the one of the essential matrix's four poses that has this point in front of both cameras.
    [[nodiscard]] bool poseFromEssential(const PointCorrespondence& correspondence);

    /// The mean of the inliers' depths between 0 and 1000 under the current pose; `averageDepth` when there are none.
    [[nodiscard]] float meanInlierDepth(const std::vector<bool>& inliers) const;

    [[nodiscard]] bool refine(const std::vector<bool>& inliers) override;

    [[nodiscard]] std::string describe() const override;

    [[nodiscard]] int sampleSize() const override { return 8; }
    /// Fails when the correspondences leave the solution open, when its two largest singular values are more than 1 %
    /// apart, or when no pose has more than four of the points in front. In that last case `essential` has changed.
    [[nodiscard]] bool fit(std::span<const int> indices) override;
    [[nodiscard]] bool nextSolution() override { return false; }
    /// The squared Sampson distance; twice the threshold for a point behind a camera.
    [[nodiscard]] float residual(int index) const override;
    void saveBest() override;
    void restoreBest() override;

private:
    [[nodiscard]] bool descendsFromPrior() const override { return false; }

    Matrix3x3 essential_;
    Matrix3x3 bestEssential_;
    float averageDepth_ = -1.0f;
};

}  // namespace kelm
