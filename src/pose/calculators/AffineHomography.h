#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "pose/calculators/FeatureScaleAngle.h"
#include "pose/calculators/Homography.h"

namespace kelm {

/// A `Homography` restricted to the affine maps that do not mirror, which three correspondences determine.
///
/// With auxiliary records, a correspondence is an outlier unless the map's scale and angle roughly agree with its
/// features'. The default threshold is 0.002.
class AffineHomography : public Homography {
public:
    /// `fit` refuses a map under which the centred unit square overlaps its image by less than `minIntersection` of the
    /// larger one's area. 0 or less accepts any overlap.
    explicit AffineHomography(float minIntersection);

    /// By how much the map enlarges lengths, and the angle in radians by which it turns from x toward y.
    [[nodiscard]] float scale() const { return scale_; }
    [[nodiscard]] float angle() const { return angle_; }

    /// Makes the affine approximation of `homography` at the origin the current and the best model, unless it mirrors
    /// or collapses.
    void setFromHomography(const Matrix3x3& homography);

    /// The same with the pose's homography of the plane z = 1. If the pose does not face the plane, or the map is
    /// refused, the model stays and the prior becomes the identity.
    void setPose(const Matrix4x4& pose) override;

    /// As for `CameraPoseCalculator`: from the prior, with a single refit.
    [[nodiscard]] int computePose(std::vector<bool>& inliers, std::span<const int32_t> quality = {},
                                  PoseSearchMethod method = PoseSearchMethod::Automatic) override {
        return CameraPoseCalculator::computePose(inliers, quality, method);
    }

    [[nodiscard]] std::string describe() const override;

    [[nodiscard]] int sampleSize() const override { return 3; }
    /// Exact for three correspondences and by least squares for more. Failure leaves the model as it was.
    [[nodiscard]] bool fit(std::span<const int> indices) override;
    /// Measured on the side where distances are larger: in the image from scale 1 up, else in the model plane.
    [[nodiscard]] float residual(int index) const override;
    void restoreBest() override;

protected:
    /// The auxiliary record of a correspondence; null when it has none.
    [[nodiscard]] const FeatureScaleAngle* featuresOf(int index) const;

    /// Whether a map's angle is within 30°, and its scale within a factor of 1.96, of what the features suggest.
    [[nodiscard]] static bool agreesWithFeatures(float scale, float angle, const FeatureScaleAngle& features);

    /// Brings an angle into [-π, π] from at most one turn outside.
    [[nodiscard]] static float wrapOnce(float angle);

private:
    std::optional<Matrix3x3> exactFit(std::span<const int, 3> indices) const;
    std::optional<Matrix3x3> leastSquaresFit(std::span<const int> indices) const;
    bool overlapsEnough(const Matrix3x3& affine) const;
    bool setModel(const Matrix3x3& affine);

    float minIntersection_;
    float scale_ = 1.0f;
    float angle_ = 0.0f;
};

}  // namespace kelm
