#pragma once

#include <iosfwd>

#include "math/geometry/Matrix2x2.h"
#include "math/geometry/Matrix3x3.h"
#include "math/geometry/Matrix4x4.h"
#include "math/geometry/Pose.h"
#include "math/geometry/Vectors.h"

namespace kelm::core {

/// Debugging output in the stream's own number format. A matrix takes one flushed line for each row.
void printMatrix2x2(std::ostream& out, const Matrix2x2& m);
void printMatrix3x3(std::ostream& out, const Matrix3x3& m);
void printMatrix4x4(std::ostream& out, const Matrix4x4& m);

/// "(x,y,z)".
void printVector3D(std::ostream& out, const Vector3D& v);
/// Four fields of ten characters.
void printVector4D(std::ostream& out, const Vector4D& v);
/// "Angle=(a,b,c) Pose=(x,y,z)": the Euler angles and the translation.
void printPose(std::ostream& out, const Pose& pose);

}  // namespace kelm::core
