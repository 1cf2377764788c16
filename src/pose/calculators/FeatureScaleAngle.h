#pragma once

namespace kelm {

/// The scale and the orientation, in radians, of the two features that a correspondence joins.
struct FeatureScaleAngle {
    float modelScale = 1.0f;
    float modelAngle = 0.0f;
    float imageScale = 1.0f;
    float imageAngle = 0.0f;
};

}  // namespace kelm
