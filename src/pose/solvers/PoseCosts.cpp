#include "pose/solvers/PoseCosts.h"

#include "math/geometry/Quaternion.h"

namespace kelm {
namespace {

/// A ray followed from the camera centre to the model plane z = 1.
struct PlaneHit {
    Vector3D direction;  ///< In model coordinates.
    float depth;         ///< How many directions away the plane is.
    Vector2D point;

    /// `shift` is Rᵀ t, the opposite of the camera centre.
    PlaneHit(const Vector3D& ray, const Matrix3x3& toModel, const Vector3D& shift)
        : direction(toModel * Vector3D(ray.xy(), 1.0f)),
          depth((shift.z + 1.0f) / direction.z),
          point(depth * direction.xy() - shift.xy()) {}
};

/// A residual that changes by `gradient` · d when the model moves by d in the camera's frame. An increment q moves the
/// point at `lever` from the model origin by 2 q × `lever`.
LinearResidual linearResidual(float value, const Vector3D& gradient, const Vector3D& lever) {
    return {value, 2.0f * lever.cross(gradient), gradient};
}

}  // namespace

Matrix3x3 applyRotationIncrement(const Vector3D& increment, const Matrix3x3& rotation) {
    // The conversion divides by the squared norm, so the quaternion need not be normalised.
    return Quaternion(increment, 1.0f).toRotationMatrix() * rotation;
}

float imagePlaneCost(std::span<const PointCorrespondence> correspondences, const PoseParameters& pose) {
    float cost = 0.0f;
    for (const auto& [model, ray] : correspondences) {
        cost += ((pose.rotation * model + pose.translation).toVector2D() - ray.xy()).squaredLength();
    }
    return cost;
}

PointJacobian imagePlaneJacobian(const PointCorrespondence& correspondence, const PoseParameters& pose) {
    const Vector3D lever = pose.rotation * correspondence.model;
    const Vector3D point = lever + pose.translation;
    const Vector2D projection = point.toVector2D();
    const Vector2D error = projection - correspondence.ray.xy();
    const float inverseDepth = 1.0f / point.z;
    return {linearResidual(error.x, inverseDepth * Vector3D(1.0f, 0.0f, -projection.x), lever),
            linearResidual(error.y, inverseDepth * Vector3D(0.0f, 1.0f, -projection.y), lever)};
}

float modelPlaneCost(std::span<const PointCorrespondence> correspondences, const PoseParameters& pose) {
    const Matrix3x3 toModel = pose.rotation.transpose();
    const Vector3D shift = toModel * pose.translation;
    float cost = 0.0f;
    for (const auto& [model, ray] : correspondences) {
        cost += (PlaneHit(ray, toModel, shift).point - model.xy()).squaredLength();
    }
    return cost;
}

PointJacobian modelPlaneJacobian(const PointCorrespondence& correspondence, const PoseParameters& pose) {
    const Matrix3x3 toModel = pose.rotation.transpose();
    const PlaneHit hit(correspondence.ray, toModel, toModel * pose.translation);
    const Vector2D error = hit.point - correspondence.model.xy();
    const Vector3D lever = hit.depth * Vector3D(correspondence.ray.xy(), 1.0f) - pose.translation;
    const Vector2D slope = hit.direction.toVector2D();
    const Vector3D normal = pose.rotation.column(2);
    return {linearResidual(error.x, slope.x * normal - pose.rotation.column(0), lever),
            linearResidual(error.y, slope.y * normal - pose.rotation.column(1), lever)};
}

}  // namespace kelm
