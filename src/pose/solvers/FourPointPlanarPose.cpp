#include "pose/solvers/FourPointPlanarPose.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

#include "math/geometry/Matrix2x2.h"
#include "math/geometry/Matrix3x3.h"
#include "pose/calculators/FourPointHomography.h"
#include "pose/geometry/PlaneHomography.h"

namespace kelm {
namespace {

/// An orthonormal frame in the plane of the points, with its origin at their centroid: plane coordinates
/// (u, v, w) = `axes` (X - `origin`), and w = 0 on the plane.
struct PlaneFrame {
    Matrix3x3 axes;
    Vector3D origin;
};

/// Fails unless the fourth point lies on the plane of the first three, to within a thousandth of their spread.
std::optional<PlaneFrame> planeOf(std::span<const PointCorrespondence, 4> corners) {
    constexpr float kFlatness = 1e-3f;
    const Vector3D& p0 = corners[0].model;
    const Vector3D side = corners[1].model - p0;
    const Vector3D normal = side.cross(corners[2].model - p0);
    const float area = normal.length();
    if (!(area > 0.0f) || !std::isfinite(area)) return std::nullopt;
    if (!(std::abs(normal.dot(corners[3].model - p0)) / area <= kFlatness * side.length())) return std::nullopt;

    const Vector3D u = side.normalized();
    const Vector3D w = normal / area;
    Vector3D centroid;
    for (const PointCorrespondence& corner : corners) centroid += corner.model;
    return PlaneFrame{Matrix3x3::fromRows(u, w.cross(u), w), centroid / 4.0f};
}

/// The rotation that turns +z onto the unit vector `to` and moves the directions at right angles to both the least.
Matrix3x3 rotationFromZ(const Vector3D& to) {
    const float s = 1.0f / (1.0f + to.z);
    return Matrix3x3::fromColumns({1.0f - s * to.x * to.x, -s * to.x * to.y, -to.x},
                                  {-s * to.x * to.y, 1.0f - s * to.y * to.y, -to.y}, to);
}

float largestSingularValue(const Matrix2x2& m) {
    const float squares = m(0, 0) * m(0, 0) + m(0, 1) * m(0, 1) + m(1, 0) * m(1, 0) + m(1, 1) * m(1, 1);
    const float determinant = m.determinant();
    const float spread = std::sqrt(std::max(squares * squares - 4.0f * determinant * determinant, 0.0f));
    return std::sqrt((squares + spread) / 2.0f);
}

/// The two rotations whose first two columns, seen through the projection at the unit ray `sight`, have the
/// derivatives `jacobian`, up to the scale of the depth. The rotation `sightFromZ` turns +z onto `sight`; about it,
/// d(image) / d(u, v) = B R̃₂₂ / depth with R = `sightFromZ` R̃, so R̃₂₂ is B⁻¹ `jacobian` scaled to a largest
/// singular value of 1, and the third row of its columns is fixed up to one sign by their being orthonormal.
int rotationsOf(const Vector2D& centre, const Matrix2x2& jacobian, std::array<Matrix3x3, 2>& rotations) {
    const Matrix3x3 sightFromZ = rotationFromZ(Vector3D(centre, 1.0f).normalized());
    const auto projected = [&](int column) {
        const Vector3D axis = sightFromZ.column(column);
        return axis.xy() - centre * axis.z;
    };
    const Matrix2x2 b = Matrix2x2::fromColumns(projected(0), projected(1));
    if (!(std::abs(b.determinant()) > 1e-10f)) return 0;

    const Matrix2x2 scaled = b.inverse() * jacobian;
    const float scale = largestSingularValue(scaled);
    if (!(scale > 0.0f) || !std::isfinite(scale)) return 0;
    const Matrix2x2 top = scaled * (1.0f / scale);

    const Vector2D first = top.column(0);
    const Vector2D second = top.column(1);
    const float along = std::sqrt(std::max(1.0f - first.squaredLength(), 0.0f));
    const float across = std::copysign(std::sqrt(std::max(1.0f - second.squaredLength(), 0.0f)), -first.dot(second));
    const int count = along == 0.0f && across == 0.0f ? 1 : 2;
    for (int i = 0; i < count; ++i) {
        const float sign = i == 0 ? 1.0f : -1.0f;
        const Vector3D c0(first, sign * along);
        const Vector3D c1(second, sign * across);
        rotations[i] = sightFromZ * Matrix3x3::fromColumns(c0, c1, c0.cross(c1));
    }
    return count;
}

/// The translation that best puts the rotated points on their rays, in the least squares of ray × (R X + t) = 0
/// along x and y.
std::optional<Vector3D> translationFor(const Matrix3x3& rotation, std::span<const PointCorrespondence, 4> corners,
                                       std::span<const Vector3D, 4> points) {
    Matrix3x3 normal = Matrix3x3::zero();
    Vector3D right;
    for (size_t i = 0; i < corners.size(); ++i) {
        const Vector2D image = corners[i].ray.xy() / corners[i].ray.z;
        const Vector3D rotated = rotation * points[i];
        // The rows (1, 0, -x) and (0, 1, -y), with right-hand sides x z' - x' and y z' - y'.
        const Vector3D rowX(1.0f, 0.0f, -image.x);
        const Vector3D rowY(0.0f, 1.0f, -image.y);
        const float sideX = image.x * rotated.z - rotated.x;
        const float sideY = image.y * rotated.z - rotated.y;
        normal += Matrix3x3::outerProduct(rowX, rowX) + Matrix3x3::outerProduct(rowY, rowY);
        right += rowX * sideX + rowY * sideY;
    }
    // Below this bound `inverse` gives the identity.
    constexpr float kSmallestDeterminant = 1e-6f;
    if (!(std::abs(normal.determinant()) > kSmallestDeterminant)) return std::nullopt;
    return normal.inverse() * right;
}

}  // namespace

int solvePlanarPoseFourPoints(std::span<const PointCorrespondence, 4> corners, PoseSolutions& poses) {
    for (const PointCorrespondence& corner : corners) {
        if (!(corner.ray.z > 0.0f)) return 0;
    }
    const std::optional<PlaneFrame> plane = planeOf(corners);
    if (!plane) return 0;

    // The homography from the plane coordinates (u, v, 1) onto the rays, and its value and derivatives at the centroid.
    std::array<Vector3D, 4> points;
    std::array<PointCorrespondence, 4> flat;
    for (size_t i = 0; i < corners.size(); ++i) {
        points[i] = plane->axes * (corners[i].model - plane->origin);
        flat[i] = {Vector3D(points[i].xy(), 1.0f), corners[i].ray};
    }
    const Matrix3x3 homography = homographyFromFourCorrespondences(flat[0], flat[1], flat[2], flat[3]);
    const Vector3D seenCentre = homography.column(2);
    if (!(std::abs(seenCentre.z) > 0.0f) || !isFinite(homography)) return 0;

    std::array<Matrix3x3, 2> rotations;
    const int rotationCount =
        rotationsOf(seenCentre.xy() / seenCentre.z, homographyJacobian(homography, {0, 0, 1}), rotations);
    int count = 0;
    for (int i = 0; i < rotationCount; ++i) {
        const std::optional<Vector3D> translation = translationFor(rotations[i], corners, points);
        if (!translation) continue;
        const bool isInFront = std::all_of(points.begin(), points.end(), [&](const Vector3D& point) {
            return (rotations[i] * point + *translation).z > 0.0f;
        });
        if (!isInFront) continue;

        const Matrix3x3 rotation = rotations[i] * plane->axes;
        const Matrix4x4 pose(rotation, *translation - rotation * plane->origin);
        if (isFinite(pose)) poses[count++] = pose;
    }
    return count;
}

}  // namespace kelm
