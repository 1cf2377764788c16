#pragma once

#include <vector>

#include "features/corners/CornerCandidate.h"

// A corner passes the segment test at several adjacent pixels. These functions thin such groups out. They need the
// candidates in the order in which kernels list them, keep that order, and take linear time.

namespace kelm {

enum class NonmaxType {
    Neighbours = 0,  ///< `fastNonmaxSuppression`
    Cluster = 1,     ///< `fastClusterSuppression`
};

/// Removes every candidate that has one of at least its score on any of the 8 pixels around it. Equal neighbours
/// remove each other.
void fastNonmaxSuppression(std::vector<CornerCandidate>& candidates);

/// Keeps exactly one candidate, of the highest score, from every 4-connected cluster.
void fastClusterSuppression(std::vector<CornerCandidate>& candidates);

void suppressNonmaxima(std::vector<CornerCandidate>& candidates, NonmaxType type);

}  // namespace kelm
