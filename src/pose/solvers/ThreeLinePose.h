#pragma once

#include "pose/solvers/LineCorrespondence.h"
#include "pose/solvers/PoseSolutions.h"

namespace kelm {

/// Finds the poses under which three model lines, whose directions lie in one plane, appear as their image lines.
/// Returns how many it wrote: at most eight, all of which pass `PoseCandidates`. There is none when two lines coincide,
/// all three model lines are parallel or a direction's squared length is below 0.001, and as a rule none when the
/// directions span space.
///
/// Image lines through one point do not show how far away the model is. It is then put at a distance of 1.
[[nodiscard]] int solvePoseThreeLines(const LineCorrespondence& line1, const LineCorrespondence& line2,
                                      const LineCorrespondence& line3, PoseSolutions& poses);

}  // namespace kelm
