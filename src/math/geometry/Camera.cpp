/*
 * Keeps a pinhole camera's K, its inverse, the image size and the focal factor in step, and maps
 * pixels, homographies and plane points through them. K comes either from size and focal factor or
 * from a given matrix, and resizing scales an existing K instead of rebuilding it. Setters check
 * their input before they write. The mapping functions read K and K⁻¹ without checking that they
 * have been set, so a size and focal factor or a calibration matrix must come first.
 */
#include "math/geometry/Camera.h"

#include <cmath>

#include "math/geometry/Angles.h"

namespace kelm {
namespace {

/// What a size, focal factor or element of K must reach to count as other than zero.
constexpr float kNegligible = 0.001f;

bool isSet(float value) {
    // The comparison is strict, so exactly 0.001 is unset, and NaN is unset too.
    return value > kNegligible;
}

float zeroUnlessSet(float value) {
    return isSet(value) ? value : 0.0f;
}

// The skew k(0, 1) is not tested, so skewed matrices are accepted. A NaN in a tested element fails
// its comparison and rejects the matrix.
bool isCalibrationMatrix(const Matrix3x3& k) {
    const auto isPositive = [](float value) { return value >= kNegligible; };
    const auto isZero = [](float value) { return std::abs(value) <= kNegligible; };
    return isPositive(k(0, 0)) && isPositive(k(1, 1)) && isPositive(k(0, 2)) && isPositive(k(1, 2)) &&
           isZero(k(1, 0)) && isZero(k(2, 0)) && isZero(k(2, 1)) && isZero(k(2, 2) - 1.0f);
}

float meanFocalLength(const Matrix3x3& k) {
    // The geometric mean condenses two focal lengths into one: 900 and 400 give 600.
    return std::sqrt(k(0, 0) * k(1, 1));
}

}  // namespace

Camera::Camera(float width, float height, float focalFactor)
    : width_(zeroUnlessSet(width)), height_(zeroUnlessSet(height)), focalFactor_(zeroUnlessSet(focalFactor)) {
    halfAspect_ = hasSize() ? height_ / (2.0f * width_) : 0.5f;
    updateIntrinsics();
}

float Camera::focalFactorFromFov(float degrees) {
    // A thousandth of a radian from 0° and from 180°.
    constexpr float kNarrowest = 0.05729578f;
    constexpr float kWidest = 179.9427f;
    // Written as a negated range so that NaN is refused as well.
    if (!(degrees >= kNarrowest && degrees <= kWidest)) return -1.0f;
    // Half the width spans half the angle, so f / width = 0.5 / tan(fov / 2); 90° gives 0.5.
    return 0.5f / std::tan(toRadians(degrees) / 2.0f);
}

bool Camera::setFocalFactor(float factor) {
    if (!isSet(factor)) return false;
    focalFactor_ = factor;
    updateIntrinsics();
    return true;
}

bool Camera::updateIntrinsics() {
    if (!hasSize() || !isSet(focalFactor_)) return false;
    const float f = width_ * focalFactor_;
    const float cx = width_ / 2.0f;
    const float cy = height_ / 2.0f;
    k_ = Matrix3x3::fromRows({f, 0, cx}, {0, f, cy}, {0, 0, 1});
    // The element (0, 2) is -cx / f, in which the width cancels. For 640 × 480 and factor 1, f is
    // 640 and the last column starts with -0.5 and -0.375.
    kInverse_ = Matrix3x3::fromRows({1.0f / f, 0, -0.5f / focalFactor_}, {0, 1.0f / f, -cy / f}, {0, 0, 1});
    return true;
}

bool Camera::setCalibrationMatrix(const Matrix3x3& k) {
    if (!isCalibrationMatrix(k)) return false;
    k_ = k;
    kInverse_ = k_.inverse();
    if (hasSize()) focalFactor_ = zeroUnlessSet(meanFocalLength(k_) / width_);
    return true;
}

bool Camera::resize(float newWidth, float newHeight) {
    if (!(newWidth >= kNegligible && newHeight >= kNegligible)) return false;
    if (std::abs(width_ - newWidth) < kNegligible && std::abs(height_ - newHeight) < kNegligible) return true;

    const bool calibrated = isSet(k_(0, 0));
    if (calibrated && hasSize()) {
        // Needs the old size, so it must run before width_ and height_ are overwritten. The focal
        // factor stays valid because both focal lengths scale with the width.
        scaleIntrinsics(newWidth / width_, newHeight / height_);
    } else if (calibrated) {
        // No earlier size exists to scale from, so K stays as given and only the focal factor is
        // derived.
        const float factor = meanFocalLength(k_) / newWidth;
        if (isSet(factor)) focalFactor_ = factor;
    }

    width_ = newWidth;
    height_ = newHeight;
    halfAspect_ = height_ / (2.0f * width_);
    if (!calibrated) updateIntrinsics();
    return true;
}

void Camera::unprojectPairs(std::span<PointCorrespondence> pairs) const {
    for (PointCorrespondence& pair : pairs) pair = {unproject(pair.model), unproject(pair.ray)};
}

Vector3D Camera::distortPoint(const Vector3D& pixel) const {
    // The binding goes by position and must follow the member order of LensDistortion, where k3
    // comes last.
    const auto [k1, k2, p1, p2, k3] = distortion_;
    const auto [x, y] = unproject(pixel).toVector2D();
    const float r2 = x * x + y * y;
    // Horner's form of 1 + k1 r² + k2 r⁴ + k3 r⁶.
    const float radial = 1.0f + r2 * (k1 + r2 * (k2 + r2 * k3));
    const float distortedX = x * radial + 2.0f * p1 * x * y + p2 * (r2 + 2.0f * x * x);
    const float distortedY = y * radial + 2.0f * p2 * x * y + p1 * (r2 + 2.0f * y * y);
    return {k_(0, 0) * distortedX + k_(0, 2), k_(1, 1) * distortedY + k_(1, 2), 1.0f};
}

Matrix3x3 Camera::pixelHomography(const Matrix3x3& m) const {
    return k_ * m * kInverse_;
}

Matrix3x3 Camera::normalizedHomography(const Matrix3x3& m) const {
    return normalizedHomographyBetween(*this, *this, m);
}

Matrix3x3 Camera::normalizedHomographyBetween(const Camera& from, const Camera& to, const Matrix3x3& m) {
    // Read from the right: normalised coordinates to pixels of `from`, through m to pixels of
    // `to`, then back to normalised ones.
    return to.kInverse_ * m * from.k_;
}

Matrix3x3 Camera::planeHomography() const {
    Matrix3x3 m = pose().rotationMatrix();
    // On the plane z = 1 the translation can join the third column, since R X + t = (R + t e₃ᵀ) X
    // there.
    m.setColumn(2, m.column(2) + pose().translation());
    return pixelHomography(m);
}

bool Camera::hasSize() const {
    return isSet(width_) && isSet(height_);
}

void Camera::scaleIntrinsics(float sx, float sy) {
    k_.setRow(0, k_.row(0) * sx);
    // fy takes sx, not sy, to keep the pixel shape. Going from 640 × 480 to 1280 × 480 doubles fx,
    // fy and cx but leaves cy at 240.
    k_(1, 1) *= sx;
    k_(1, 2) *= sy;

    // K⁻¹(0, 2) stays, which is exact unless a skewed camera changes its aspect.
    kInverse_(0, 0) /= sx;
    kInverse_(0, 1) /= sx;
    kInverse_(1, 1) /= sx;
    kInverse_(1, 2) *= sy / sx;
}

Vector3D backprojectToPlane(const Camera& camera, const Vector3D& normal, const Vector3D& pixel, float distance) {
    constexpr float kMinDepth = 1e-6f;

    const Matrix3x3& rotation = camera.pose().rotationMatrix();
    const Vector3D& translation = camera.pose().translation();
    const Vector3D seenNormal = rotation * normal;
    const Vector3D ray = camera.unproject(pixel);
    // In camera coordinates the plane is (R n) · X = distance + (R n) · t, which fixes the scale
    // of the ray. With an identity pose, n = (0, 0, 1) and distance 5, the ray (0, 0, 1) reaches
    // (0, 0, 5).
    const Vector3D point = ray * ((seenNormal.dot(translation) + distance) / seenNormal.dot(ray));
    // A ray parallel to the plane divides by zero and is caught as not finite; a hit behind the
    // camera has a negative z.
    if (!isFinite(point) || point.z < kMinDepth) return {};
    return rotation.transpose() * (point - translation);
}

}  // namespace kelm
