#pragma once

#include "math/geometry/PointCorrespondence.h"
#include "pose/solvers/LineCorrespondence.h"
#include "pose/solvers/PoseSolutions.h"

/// Minimal solvers for points and lines that lie in one plane of the model. Each returns how many poses it wrote: at
/// most four, all of which pass `PoseCandidates`. There is none when a point lies on a line or two features coincide,
/// in the model or in the image, and as a rule none when the model is not planar.
namespace kelm {

[[nodiscard]] int solvePoseTwoPointsOneLine(const LineCorrespondence& line, const PointCorrespondence& point1,
                                            const PointCorrespondence& point2, PoseSolutions& poses);

/// The lines may be parallel, in the model and in the image.
[[nodiscard]] int solvePoseOnePointTwoLines(const LineCorrespondence& lineA, const LineCorrespondence& lineB,
                                            const PointCorrespondence& point, PoseSolutions& poses);

}  // namespace kelm
