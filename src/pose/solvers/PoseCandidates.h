#pragma once

#include <span>

#include "math/geometry/PointCorrespondence.h"
#include "pose/solvers/LineCorrespondence.h"
#include "pose/solvers/PoseSolutions.h"

namespace kelm {

/// Collects those candidates of a minimal solver that really solve its sample. The sample and the solutions must
/// outlive it.
class PoseCandidates {
public:
    PoseCandidates(std::span<const PointCorrespondence> points, std::span<const LineCorrespondence> lines,
                   PoseSolutions& solutions)
        : points_(points), lines_(lines), solutions_(solutions) {}

    /// Keeps a rigid pose that has the camera at z ≤ 1, in front of a planar target, and that puts each point on its
    /// line of sight and each line in its plane to within 0.001 rad. What it puts there may be behind the camera.
    void offer(const Matrix4x4& pose);

    [[nodiscard]] int count() const { return count_; }

private:
    std::span<const PointCorrespondence> points_;
    std::span<const LineCorrespondence> lines_;
    PoseSolutions& solutions_;
    int count_ = 0;
};

}  // namespace kelm
