/*
 * Brings a 3D vector to unit length, leaving one about 1e-7 long or shorter unchanged.
 */
#include "math/geometry/Vectors.h"

#include "math/Scalar.h"

namespace kelm {

Vector3D Vector3D::normalized() const {
    constexpr float kLargestFactor = 1e7f;
    const float factor = core::invSqrt(squaredLength());
    return factor < kLargestFactor ? *this * factor : *this;
}

}  // namespace kelm
