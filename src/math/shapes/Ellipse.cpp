/*
 * Derives an ellipse's measures from its foci or its half axes, and tests points by the sum of
 * their distances to the foci. Because that test uses only the foci and the major axis, it needs
 * no rotation for a tilted ellipse.
 */
#include "math/shapes/Ellipse.h"

#include <cmath>

namespace kelm {
namespace {

/// The minor half axis and the focal distance are the legs of a right triangle on the major half axis.
float otherLeg(float hypotenuse, float leg) {
    return std::sqrt(hypotenuse * hypotenuse - leg * leg);
}

}  // namespace

Ellipse::Ellipse(const Vector2D& firstFocus, const Vector2D& secondFocus, float majorAxis)
    : Ellipse((firstFocus - secondFocus).length() / 2.0f, majorAxis) {
    // The delegated constructor placed the foci about the origin, so all three positions are set
    // here.
    centre = (firstFocus + secondFocus) / 2.0f;
    focus1 = firstFocus;
    focus2 = secondFocus;
}

Ellipse::Ellipse(const Vector2D& vertex, const Vector2D& coVertex, const Vector2D& middle)
    : centre(middle),
      semiMajorAxis((vertex - middle).length()),
      semiMinorAxis((coVertex - middle).length()),
      focalDistance(otherLeg(semiMajorAxis, semiMinorAxis)),
      eccentricity(focalDistance / semiMajorAxis) {
    focus1 = {centre.x - focalDistance, centre.y};
    focus2 = {centre.x + focalDistance, centre.y};
}

Ellipse::Ellipse(float centreToFocus, float majorAxis)
    : focus1(-centreToFocus, 0.0f),
      focus2(centreToFocus, 0.0f),
      semiMajorAxis(majorAxis / 2.0f),
      semiMinorAxis(otherLeg(semiMajorAxis, centreToFocus)),
      focalDistance(centreToFocus),
      eccentricity(focalDistance / semiMajorAxis) {}

bool Ellipse::contains(const Vector2D& p) const {
    // NaN foci make the comparison false, so such an ellipse contains nothing.
    return (p - focus1).length() + (p - focus2).length() <= 2.0f * semiMajorAxis;
}

}  // namespace kelm
