#pragma once

#include "math/geometry/Vectors.h"

namespace kelm {

/// The points whose distances from two foci add up to at most the major axis. Lengths that fit no ellipse, such as a
/// major axis shorter than the minor one, leave NaN in the measures derived from them.
struct Ellipse {
    Vector2D centre;
    Vector2D focus1;
    Vector2D focus2;
    float semiMajorAxis;
    float semiMinorAxis;
    /// From the centre to either focus.
    float focalDistance;
    float eccentricity;

    Ellipse(const Vector2D& firstFocus, const Vector2D& secondFocus, float majorAxis);
    /// Takes only the lengths of the half axes from the two ends: the major axis is horizontal.
    Ellipse(const Vector2D& vertex, const Vector2D& coVertex, const Vector2D& middle);
    /// About the origin, with the foci on the x axis.
    Ellipse(float centreToFocus, float majorAxis);

    [[nodiscard]] bool contains(const Vector2D& p) const;
};

}  // namespace kelm
