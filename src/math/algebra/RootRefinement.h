#pragma once

#include "math/algebra/Polynomial.h"

namespace kelm {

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
