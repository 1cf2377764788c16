#pragma once

#include <span>

#include "features/matching/MatchRecord.h"
#include "math/geometry/Vectors.h"

/// The motion that most matches share. The displacement of an active match is the ray of its reference feature less
/// that of its query feature in `frame`, both through the camera of `frame`. Directions are voted on in sectors of 6°.
namespace kelm {

/// The mean direction of the displacements in and beside the fullest sector that are within a factor of 3 of its mean
/// one in length, as long as the longest of them. Zero without any.
[[nodiscard]] Vector3D dominantMotionDirection(const Frame& frame, std::span<const MatchRecord> matches);

/// `offset` plus the mean of what it leaves of the displacements, over those of the most common direction and, among
/// them, the most common length.
[[nodiscard]] Vector3D refineMotionOffset(const Frame& frame, std::span<const MatchRecord> matches,
                                          const Vector3D& offset);

}  // namespace kelm
