#pragma once

#include "math/algebra/Polynomial.h"
#include "math/algebra/RootList.h"

namespace kelm {

/// Whether p(x) is zero to working precision: no larger than the rounding error that evaluating it may make. Near a
/// multiple root that holds over an interval, in which the signs of p are noise.
[[nodiscard]] bool vanishesAt(const Polynomial<double>& p, double x);

/// Merges each run of ascending roots between neighbours of which p vanishes into its centre: they estimate one
/// multiple root, or roots too close to be told apart.
void mergeCoincidentRoots(const Polynomial<double>& p, RootList& roots);

/// The root of `p` in [lo, hi], by bisection to the last bit.
///
/// Where `p` has one sign at both ends, the root is taken for a multiple one and sought in the derivatives. When they
/// do not change sign either, the result lies outside the interval.
[[nodiscard]] double refineRoot(const Polynomial<double>& p, double lo, double hi);

/// As `refineRoot`, by the rule of false position.
[[nodiscard]] double refineRootFalsePosition(const Polynomial<double>& p, double lo, double hi);

/// As `refineRoot` where `p` changes sign between the ends. Elsewhere a local minimum of |p| in [lo, hi], by damped
/// Newton steps from the midpoint.
[[nodiscard]] double refineRootNewton(const Polynomial<double>& p, const Polynomial<double>& derivative, double lo,
                                      double hi);

}  // namespace kelm
