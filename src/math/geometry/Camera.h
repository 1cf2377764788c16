#pragma once

#include <span>

#include "math/geometry/Matrix3x3.h"
#include "math/geometry/PointCorrespondence.h"
#include "math/geometry/Pose.h"
#include "math/geometry/Vectors.h"
#include "math/shapes/Point2D.h"

namespace kelm {

/// Where a camera stands: its pose takes the observed world into camera coordinates, in which z is the optical axis.
class CameraBase {
public:
    [[nodiscard]] const Pose& pose() const { return pose_; }
    [[nodiscard]] Pose& pose() { return pose_; }
    void setPose(const Pose& newPose) { pose_ = newPose; }

protected:
    CameraBase() = default;
    /// Assigns the pose, which keeps every form of its rotation where copying it would not.
    CameraBase(const CameraBase& other) { pose_ = other.pose_; }
    CameraBase& operator=(const CameraBase&) = default;
    ~CameraBase() = default;

private:
    Pose pose_;
};

/// The coefficients of the Brown-Conrady lens model: k radial, p tangential.
struct LensDistortion {
    float k1 = 0.0f;
    float k2 = 0.0f;
    float p1 = 0.0f;
    float p2 = 0.0f;
    float k3 = 0.0f;
};

/// A pinhole camera with the calibration matrix K = [fx skew cx; 0 fy cy; 0 0 1], in pixels.
///
/// A size or focal factor of at most 0.001 counts as unset and reads as 0; K and K⁻¹ are zero until enough is known to
/// build them. A setter that returns false has changed nothing. Only `distortPoint` applies the lens distortion.
class Camera : public CameraBase {
public:
    Camera() = default;
    Camera(float width, float height, float focalFactor);

    /// The focal factor of a horizontal field of view; -1 unless that is between 0.0573° and 179.9427°.
    [[nodiscard]] static float focalFactorFromFov(float degrees);

    [[nodiscard]] float width() const { return width_; }
    [[nodiscard]] float height() const { return height_; }
    /// The width and height in whole pixels, as far as a `Point2D` can address them.
    [[nodiscard]] Size imageSize() const {
        const Point2D extent = Point2D::truncated({width_, height_});
        return {extent.x, extent.y};
    }
    /// The focal length in image widths.
    [[nodiscard]] float focalFactor() const { return focalFactor_; }
    /// height / (2 width); 0.5 for a camera constructed with an unset side.
    [[nodiscard]] float halfAspect() const { return halfAspect_; }
    [[nodiscard]] const Matrix3x3& calibrationMatrix() const { return k_; }
    [[nodiscard]] const Matrix3x3& inverseCalibrationMatrix() const { return kInverse_; }
    [[nodiscard]] const LensDistortion& distortion() const { return distortion_; }

    /// Stores the factor and, once the size is known, rebuilds K. Refuses a factor that counts as unset.
    bool setFocalFactor(float factor);
    /// Builds K from the size and the focal factor, with square pixels and the principal point in the middle.
    /// False while one of the three is unset.
    bool updateIntrinsics();
    /// Takes K as given and, when the size is known, derives the focal factor from it. Refuses a matrix that is not of
    /// the form of K to within 0.001, or whose fx, fy, cx or cy is below 0.001.
    bool setCalibrationMatrix(const Matrix3x3& k);
    /// Adapts K to another image size. Both focal lengths follow the width, so that pixels keep their shape; a K that
    /// was given before any size is taken to belong to this one. Refuses a side below 0.001.
    bool resize(float newWidth, float newHeight);
    void setDistortion(const LensDistortion& coefficients) { distortion_ = coefficients; }

    /// The pixel of a point in camera coordinates, rounded and kept in range as by `Point2D::rounded`.
    [[nodiscard]] Point2D projectToPixel(const Vector3D& p) const {
        const Vector3D pixel = k_ * p;
        return Point2D::rounded(pixel.xy() * (1.0f / pixel.z));
    }
    /// The pixel of a point in world coordinates.
    [[nodiscard]] Point2D projectWorldPoint(const Vector3D& p) const {
        return projectToPixel(pose().transformPoint(p));
    }
    /// K⁻¹ p.
    [[nodiscard]] Vector3D unproject(const Vector3D& p) const { return kInverse_ * p; }
    /// K⁻¹ (x, y, 1).
    [[nodiscard]] Vector3D pixelRay(Point2D pixel) const { return unproject({pixel.toVector2D(), 1.0f}); }
    /// Unprojects both members of every pair.
    void unprojectPairs(std::span<PointCorrespondence> pairs) const;

    [[nodiscard]] bool containsPixel(Point2D pixel) const {
        const Vector2D p = pixel.toVector2D();
        return p.x >= 0.0f && p.y >= 0.0f && p.x < width_ && p.y < height_;
    }

    /// Where the lens shows a homogeneous pixel, as (u, v, 1). The way back to pixels leaves out the skew.
    [[nodiscard]] Vector3D distortPoint(const Vector3D& pixel) const;

    /// K M K⁻¹: a homography of normalised coordinates as one of pixels.
    [[nodiscard]] Matrix3x3 pixelHomography(const Matrix3x3& m) const;
    /// K⁻¹ M K: a homography of pixels as one of normalised coordinates.
    [[nodiscard]] Matrix3x3 normalizedHomography(const Matrix3x3& m) const;
    /// The same for a homography from the pixels of one camera to those of another.
    [[nodiscard]] static Matrix3x3 normalizedHomographyBetween(const Camera& from, const Camera& to,
                                                               const Matrix3x3& m);
    /// K (R + t e₃ᵀ) K⁻¹: how the pose moves the pixels of the plane z = 1.
    [[nodiscard]] Matrix3x3 planeHomography() const;

private:
    bool hasSize() const;
    void scaleIntrinsics(float sx, float sy);

    Matrix3x3 k_ = Matrix3x3::zero();
    Matrix3x3 kInverse_ = Matrix3x3::zero();
    float width_ = 0.0f;
    float height_ = 0.0f;
    float focalFactor_ = 0.0f;
    float halfAspect_ = 0.0f;
    LensDistortion distortion_;
};

/// The point of the world's plane normal · X = distance that the camera, from its pose, sees at a homogeneous pixel;
/// (0, 0, 0) when the plane is not ahead there.
[[nodiscard]] Vector3D backprojectToPlane(const Camera& camera, const Vector3D& normal, const Vector3D& pixel,
                                          float distance);

}  // namespace kelm
