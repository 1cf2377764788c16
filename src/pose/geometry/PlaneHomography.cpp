/*
 * Describes how a homography acts near a point, and builds homographies from camera poses and a
 * plane. The local functions share one Jacobian, from which area, scale, angle and affine map
 * follow. The plane functions use the fact that n · X / d is 1 on the plane, which lets a
 * translation be folded into a 3x3 matrix. The virtual views chain these steps: a look-at matrix
 * is built from camera to model, inverted into a pose and handed to a camera that returns its
 * homography.
 */
#include "pose/geometry/PlaneHomography.h"

#include <algorithm>
#include <cmath>

#include "features/FeaturePoint.h"
#include "math/surfaces/ContourSurface.h"

namespace kelm {

Matrix2x2 homographyJacobian(const Matrix3x3& h, const Vector3D& p) {
    const Vector3D image = h * p;
    const auto derivative = [&](const Vector3D& column) {
        // The quotient rule for (X / Z, Y / Z), where a column of `h` is the derivative of the
        // mapped vector by one coordinate. A point that maps to z = 0 has no finite result.
        return column.xy() / image.z - image.xy() * column.z / (image.z * image.z);
    };
    return Matrix2x2::fromColumns(derivative(h.column(0)), derivative(h.column(1)));
}

Matrix2x2 homographyJacobian2D(const Matrix3x3& h, const Vector2D& p) {
    return homographyJacobian(h, {p, 1.0f});
}

float homographyJacobianDeterminant(const Matrix3x3& h, const Vector3D& p) {
    return homographyJacobian(h, p).determinant();
}

Matrix3x3 affineApproximation(const Matrix3x3& h, const Vector3D& p) {
    const Matrix2x2 jacobian = homographyJacobian(h, p);
    // Takes `p` with z = 1: only then do the Jacobian times `p.xy()` and this shift add up to the
    // mapped point.
    const Vector2D shift = (h * p).toVector2D() - jacobian * p.xy();
    return Matrix3x3::fromColumns({jacobian.column(0), 0.0f}, {jacobian.column(1), 0.0f}, {shift, 1.0f});
}

ScaleAngle affineScaleAngle(const Matrix3x3& h, const Vector3D& p) {
    constexpr float kMinAreaScale = 1e-6f;
    constexpr float kMinScale = 0.001f;
    const Matrix2x2 jacobian = homographyJacobian(h, p);
    // The two limits belong together: the square root of 1e-6 is 0.001, so the scale does not jump
    // at the threshold.
    const float areaScale = jacobian.determinant();
    return {.scale = areaScale > kMinAreaScale ? std::sqrt(areaScale) : kMinScale,
            .angle = std::atan2(jacobian(0, 1) - jacobian(1, 0), jacobian.trace())};
}

// The box encloses the whole mapped rectangle only if the mapped z keeps one sign over it;
// otherwise the corners do not bound the image.
MappedBounds mappedRectBounds(const Matrix3x3& h, Point2D p0, Point2D p1) {
    const auto mapped = [&](Point2D corner) { return (h * Vector3D(corner.toVector2D(), 1.0f)).toVector2D(); };
    const Vector2D corners[] = {mapped(p0), mapped({p1.x, p0.y}), mapped({p0.x, p1.y}), mapped(p1)};

    MappedBounds bounds{corners[0], corners[0]};
    for (const Vector2D& corner : corners) {
        bounds.minimum = {std::min(bounds.minimum.x, corner.x), std::min(bounds.minimum.y, corner.y)};
        bounds.maximum = {std::max(bounds.maximum.x, corner.x), std::max(bounds.maximum.y, corner.y)};
    }
    return bounds;
}

Matrix3x3 modelPlaneHomography(const Matrix4x4& pose) {
    Matrix3x3 h = pose.upper3x3();
    // A plane point (x, y, 1) goes to x r₁ + y r₂ + r₃ + t, so the translation joins the third
    // column.
    h.setColumn(2, h.column(2) + pose.translation());
    return h;
}

Matrix3x3 relativePlaneHomography(const Camera& to, const Camera& from) {
    // The model plane in the coordinates of `from`: its normal is r₃, and its distance is 1 + r₃ ·
    // t. With no rotation and t = (0, 0, 1) the camera centre is at z = -1, and the distance is 2.
    const Vector3D normal = from.pose().rotationMatrix().column(2);
    const float distance = normal.dot(from.pose().translation()) + 1.0f;
    const Pose motion = to.pose().composeInverse(from.pose());
    return motion.rotationMatrix() + Matrix3x3::outerProduct(motion.translation(), normal / distance);
}

Matrix3x3 planeInducedPixelHomography(const Camera& camera, const Vector3D& normal, float distance) {
    constexpr float kMinDistance = 0.001f;
    // A negative or NaN distance fails the comparison as well and counts as 1.
    const Vector3D translation = camera.pose().translation() / (distance > kMinDistance ? distance : 1.0f);
    return camera.pixelHomography(camera.pose().rotationMatrix() + Matrix3x3::outerProduct(translation, normal));
}

Vector3D backprojectToModelPlane(const Camera& camera, const Vector3D& pixel) {
    return ContourSurface::objectPlanePoint(camera, pixel);
}

float featureAngleOnModelPlane(const Camera& camera, const FeaturePoint& feature) {
    constexpr float kRadiansPerUnit = 1.0f / kAngleUnitsPerRadian;
    constexpr Vector3D kMissed;

    const float angle = static_cast<float>(feature.orientation) * kRadiansPerUnit;
    const Vector3D pixel(feature.position().toVector2D(), 1.0f);
    const Vector3D tail = backprojectToModelPlane(camera, pixel);
    // Steps one pixel along the feature's direction, so that the angle can be read between two
    // points on the plane.
    const Vector3D head = backprojectToModelPlane(camera, pixel + Vector3D(std::cos(angle), std::sin(angle), 0.0f));
    // A default vector stands for a miss. The caller cannot tell the 0 returned here from a true
    // angle of 0.
    if (tail == kMissed || head == kMissed) return 0.0f;
    return (head.toVector2D() - tail.toVector2D()).angle();
}

Matrix4x4 inversePoseMatrix(const Pose& pose) {
    const Matrix3x3 rotation = pose.rotationMatrix().transpose();
    return {rotation, -(rotation * pose.translation())};
}

Matrix4x4 lookAtPoseMatrix(const Vector3D& centre, const Vector2D& target, float roll) {
    constexpr float kMinOffset = 1e-6f;
    constexpr Vector3D kUnitZ{0.0f, 0.0f, 1.0f};

    const Matrix3x3 rolled = Matrix3x3::rotation(kUnitZ, roll);
    const Vector3D view = Vector3D(target, 1.0f) - centre;
    // Handled first because the cross product with the z axis vanishes here and leaves no axis to
    // normalise.
    if (view.xy().length() < kMinOffset) return {rolled, centre};

    const Vector3D axis = view.cross(kUnitZ);
    const float offset = axis.length();
    // The axis is view × z, about which a positive turn would take the view to z; the minus sign
    // takes z to the view instead. From the origin to target (1, 0) the view is (1, 0, 1) and the
    // turn is 45 degrees.
    const Matrix3x3 aim = offset > kMinOffset ? Matrix3x3::rotation(axis / offset, -std::atan2(offset, view.z))
                                              : Matrix3x3::rotation(kUnitZ, centre.xy().angle());
    // The roll acts first, about the camera's own z axis, and so does not disturb the aim.
    return {aim * rolled, centre};
}

Matrix3x3 virtualViewHomography(const Vector3D& centre, const Vector2D& target, const Vector2D& size, float roll) {
    Camera camera(size.x, size.y, 1.0f);
    // The look-at matrix goes from camera to model, whereas a pose goes from model to camera,
    // hence the inverse.
    camera.pose().setMatrix4x4(lookAtPoseMatrix(centre, target, roll).inverse());
    return camera.planeHomography();
}

Matrix3x3 virtualViewHomographyUnitWidth(const Vector3D& centre, const Vector2D& target, float roll, float height) {
    return virtualViewHomography(centre, target, {1.0f, height}, roll);
}

}  // namespace kelm
