#pragma once

#include <array>

#include "math/geometry/Matrix4x4.h"

namespace kelm {

/// Room for the poses that a minimal solver finds, each from model to camera coordinates: X ↦ R X + t. A solver fills
/// it from the front, returns how many it wrote and leaves the rest alone.
using PoseSolutions = std::array<Matrix4x4, 8>;

}  // namespace kelm
