#pragma once

#include <cstdint>

#include "math/geometry/Matrix3x3.h"
#include "math/geometry/Matrix4x4.h"
#include "math/geometry/Quaternion.h"
#include "math/geometry/Vectors.h"

namespace kelm {

/// The rigid transform x ↦ R x + t, from an object's coordinates to the camera's. The default is the identity.
///
/// R can be set and read as a matrix, a quaternion or Euler angles. A form that was set reads back as it was given;
/// the others are computed and kept on first use. Reading may therefore write, and a pose that threads share needs a
/// lock even where it is const. References from the readers hold until the pose next changes.
///
/// The Euler angles (a, b, c), in radians, stand for R = (Rz(a) Rx(b) Rz(c))ᵀ.
class Pose {
public:
    /// With Z and X the turns by -90° about z and about x, and a the first Euler angle:
    enum class DeviceAxes {
        TurnedObject = 0,  ///< R Z
        Tipped = 1,        ///< R Rz(a) X Rz(-a)
        TurnedCamera = 2,  ///< Z R
    };

    Pose() = default;
    Pose(const Quaternion& rotation, const Vector3D& translation) { setQuaternion(rotation, translation); }
    Pose(const Matrix3x3& rotation, const Vector3D& translation) { setRotationMatrix(rotation, translation); }
    explicit Pose(const Matrix4x4& transform) { setMatrix4x4(transform); }

    /// A new copy takes the rotation as a quaternion only, which makes a scaled or drifted matrix a true rotation.
    /// Assigning and moving carry every form unchanged.
    Pose(const Pose& other) : Pose(other.quaternion(), other.translation_) {}
    Pose(Pose&&) = default;
    Pose& operator=(const Pose&) = default;
    Pose& operator=(Pose&&) = default;
    ~Pose() = default;

    void setIdentity();
    void setEulerAngles(const Vector3D& angles, const Vector3D& translation);
    void setRotationMatrix(const Matrix3x3& rotation, const Vector3D& translation);
    void setQuaternion(const Quaternion& rotation, const Vector3D& translation);
    void setMatrix4x4(const Matrix4x4& transform);
    /// The exponential map of SE(3): where the twist of linear velocity `u` and angular velocity `w` leads in unit
    /// time.
    void setExponential(const Vector3D& u, const Vector3D& w);

    [[nodiscard]] const Vector3D& translation() const { return translation_; }
    [[nodiscard]] const Matrix3x3& rotationMatrix() const {
        if (!holds(kMatrix)) syncRotationMatrix();
        return matrix_;
    }
    [[nodiscard]] const Quaternion& quaternion() const {
        if (!holds(kQuaternion)) syncQuaternion();
        return quaternion_;
    }
    /// Computed angles have b in [0, π] and a and c in [-π, π]; c is 0 where b is 0 or π.
    [[nodiscard]] const Vector3D& eulerAngles() const {
        if (!holds(kEulerAngles)) syncEulerAngles();
        return eulerAngles_;
    }
    [[nodiscard]] Matrix4x4 toMatrix4x4() const { return {rotationMatrix(), translation_}; }

    /// R p + t.
    [[nodiscard]] Vector3D transformPoint(const Vector3D& p) const { return rotationMatrix() * p + translation_; }

    /// (Rᵀ, -Rᵀ t).
    [[nodiscard]] Pose inverse() const;
    /// The transform that applies `other`, then this pose.
    [[nodiscard]] Pose compose(const Pose& other) const;
    /// The transform that undoes `other`, then applies this pose.
    [[nodiscard]] Pose composeInverse(const Pose& other) const;

    /// The rotation with its axes exchanged as `mode` says; the identity for a value that names no mode.
    [[nodiscard]] Matrix3x3 rotationInDeviceAxes(DeviceAxes mode) const;

    /// Whether the quaternions, and the translations, are less than 0.001 apart. q and -q count as different.
    bool operator==(const Pose& other) const;

private:
    enum Form : uint8_t { kEulerAngles = 1, kMatrix = 2, kQuaternion = 4 };

    bool holds(Form form) const { return (validity_ & form) != 0; }
    void syncRotationMatrix() const;
    void syncQuaternion() const;
    void syncEulerAngles() const;

    mutable Matrix3x3 matrix_;
    mutable Quaternion quaternion_;
    mutable Vector3D eulerAngles_;
    Vector3D translation_;
    /// The forms that are current. A pose that was never set has none, and its identity matrix serves.
    mutable uint8_t validity_ = 0;
};

}  // namespace kelm
