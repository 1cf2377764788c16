#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "pose/calculators/CameraPoseCalculator.h"

namespace kelm {

/// Estimates the translation of a camera whose rotation is known, being that of the current pose.
///
/// With the rotation taken out, each point flows along a line through the focus of expansion, the image of the
/// translation. Two such lines determine it.
class PureTranslation final : public CameraPoseCalculator {
public:
    enum class Mode : uint32_t {
        /// Direction and length; as `Direction2D` when fewer than three inliers agree on a length.
        Translation3D = 0,
        /// The direction, of either sign: a unit vector, or the focus as (x, y, 1).
        Direction2D = 1,
    };

    explicit PureTranslation(Mode mode) : mode_(mode) {}

    [[nodiscard]] const Vector3D& translation() const { return translation_; }

    /// Makes `pose` current and its direction the `translation`, but neither the prior nor the best pose.
    void setPose(const Matrix4x4& pose) override;

    void setUseReferenceDirections(bool /*use*/) override {}

    /// Searches from no translation and writes the result into the current pose. Returns how many correspondences agree
    /// with its direction; those among them that disagree with its length are counted, but lose their flag.
    [[nodiscard]] int computePose(std::vector<bool>& inliers, std::span<const int32_t> quality = {},
                                  PoseSearchMethod method = PoseSearchMethod::Automatic) override;

    [[nodiscard]] std::string describe() const override;

    [[nodiscard]] int sampleSize() const override { return 2; }
    /// Uses the first two indices only. Fails unless both points move, on different lines and in the same sense.
    [[nodiscard]] bool fit(std::span<const int> indices) override;
    [[nodiscard]] bool nextSolution() override { return false; }
    /// The smaller of two squares: the distance of the flow's line from the focus, and the part of the flow that runs
    /// across the expected direction. Without a translation, the inliers are the points that move by less than 0.01.
    [[nodiscard]] float residual(int index) const override;
    void saveBest() override { bestTranslation_ = translation_; }
    void restoreBest() override { translation_ = bestTranslation_; }

private:
    struct Flow;

    void rotateModelPoints();
    void clearRotatedModelPoints() { rotatedModelPoints_.clear(); }
    Vector3D rotatedModelPoint(int index) const;
    Flow flowOf(int index) const;

    int countInliers(std::vector<bool>& inliers) const;
    int improveFocus(std::vector<bool>& inliers);
    bool refitFocusOfExpansion(const std::vector<bool>& inliers);
    int estimateTranslationLength(std::vector<bool>& inliers, float& length) const;

    Mode mode_;
    Vector3D translation_;
    Vector3D bestTranslation_;
    /// Filled while `computePose` runs.
    std::vector<Vector3D> rotatedModelPoints_;
};

}  // namespace kelm
