#pragma once

#include <memory>

#include "core/Settings.h"
#include "pose/motion/MotionModelHolder.h"
#include "pose/prediction/MotionPredictor.h"

namespace kelm {

/// As a parameter of `createMotionModelFromParameters`, asks for its default.
inline constexpr float kDefaultMotionParameter = -1.0f;

/// A damped motion model. A gain outside (0, 1] gives way to 0.98 for `alpha` and 0.8 for `beta`, and a negative
/// `damping` to 0.5.
[[nodiscard]] std::unique_ptr<MotionModelHolder> createMotionModelFromParameters(float alpha, float beta,
                                                                                 float damping);

/// The predictor that the section "MotionPredictor" has as its "name": "LinesPredictor", "LucasKanade", or
/// "PhaseCorrelator" with an optional "processingMaxSize". Anything else gives the default phase correlator.
[[nodiscard]] std::unique_ptr<MotionPredictor> createMotionPredictor(const Settings& settings);

}  // namespace kelm
