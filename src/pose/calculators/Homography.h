#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "math/geometry/Matrix3x3.h"
#include "math/geometry/Matrix4x4.h"
#include "math/geometry/Vectors.h"
#include "math/surfaces/PlaneSurface.h"
#include "pose/calculators/CameraPoseCalculator.h"
#include "pose/calculators/HomographyDecomposition.h"

namespace kelm {

/// Estimates the homography from model points (x, y, 1) to their rays, and from that the camera pose and the plane.
///
/// Every estimate starts from the current homography and leaves its own current. The pose and the plane change only
/// through `setPose` and the decompositions. The default threshold is 0.008.
class Homography : public CameraPoseCalculator {
public:
    /// With `normalise`, `robustFit` works on both sets of points moved to the origin and scaled to a spread of √2. The
    /// threshold then applies in those units.
    explicit Homography(bool normalise);

    void setHomography(const Matrix3x3& homography);
    [[nodiscard]] const Matrix3x3& homography() const { return currentHomography_; }

    /// Also makes the pose's homography of the plane z = 1 current. A pose that does not face that plane from the front
    /// counts as the identity.
    void setPose(const Matrix4x4& pose) override;

    /// Makes the direction of `normal` the plane's, and a hint that `refine` follows. A vector shorter than 0.001 only
    /// drops the hint.
    void setPlaneNormal(const Vector3D& normal);

    /// The terms of H / H₂₂ = d R + (d t) nᵀ.
    [[nodiscard]] Matrix3x3 rotation() const { return getPose().upper3x3(); }
    [[nodiscard]] Vector3D scaledTranslation() const { return getPose().translation() * planeDistance_; }
    [[nodiscard]] const Vector3D& planeNormal() const { return planeNormal_; }
    [[nodiscard]] float planeDistance() const { return planeDistance_; }
    [[nodiscard]] const PlaneSurface& plane() const { return plane_; }

    /// Searches for the homography and refits it for as long as that gains inliers, but does not decompose it. Returns
    /// the number of inliers, or 0 unless they are more than a sample.
    [[nodiscard]] int robustFit(std::vector<bool>& inliers, std::span<const int32_t> quality = {},
                                PoseSearchMethod method = PoseSearchMethod::Automatic);

    /// `robustFit` and `refine`. Fails on a homography that folds or collapses the centred unit square.
    [[nodiscard]] int computePose(std::vector<bool>& inliers, std::span<const int32_t> quality = {},
                                  PoseSearchMethod method = PoseSearchMethod::Automatic) override;

    /// Decomposes by the hint, if there is one; else by the inliers, for which it needs a sample's worth of
    /// correspondences and a flag for each.
    [[nodiscard]] bool refine(const std::vector<bool>& inliers) override;

    /// `refine` with every correspondence as an inlier.
    [[nodiscard]] bool decomposeAll();

    /// These two set the pose and the plane from the current homography, as "HomographyDecomposition.h" tells. They
    /// change nothing on failure.
    [[nodiscard]] bool decomposeWithNormalHint(const Vector3D& hint);
    [[nodiscard]] bool decomposeWithInliers(const std::vector<bool>& inliers);

    /// The squared distance, in the model plane, between the model point and its ray mapped back.
    [[nodiscard]] float transferError2(const PointCorrespondence& correspondence) const;

    /// Whether the homography `preservesOrientation` of the corners of a rectangle.
    [[nodiscard]] bool checkSquareMapping(float x0, float y0, float x1, float y1) const;

    [[nodiscard]] std::string describe() const override;

    [[nodiscard]] int sampleSize() const override { return 4; }
    /// Four correspondences must keep their orientation and are mapped exactly; more get a linear fit.
    [[nodiscard]] bool fit(std::span<const int> indices) override;
    [[nodiscard]] bool nextSolution() override { return false; }
    [[nodiscard]] float residual(int index) const override { return transferError2(correspondence(index)); }
    void saveBest() override { bestHomography_ = currentHomography_; }
    void restoreBest() override { setHomography(bestHomography_); }

protected:
    [[nodiscard]] bool descendsFromPrior() const override { return false; }

    /// Whether the camera is in front of the plane z = 1 and turned toward it.
    [[nodiscard]] static bool facesModelPlane(const Matrix4x4& pose);

private:
    int searchAndRefit(std::vector<bool>& inliers, std::span<const int32_t> quality, PoseSearchMethod method);
    int refitWhileGaining(std::vector<bool>& inliers, int inlierCount);
    Matrix3x3 linearFit(std::span<const int> indices) const;
    bool adopt(const std::optional<HomographyDecomposition>& decomposition);

    bool normalise_;
    std::optional<Vector3D> normalHint_;

    Matrix3x3 currentHomography_;
    Matrix3x3 inverseHomography_;
    Matrix3x3 bestHomography_;

    Vector3D planeNormal_{0.0f, 0.0f, 1.0f};
    float planeDistance_ = 1.0f;
    PlaneSurface plane_;
};

}  // namespace kelm
