#pragma once

#include "math/algebra/RootList.h"

/// The roots of c₀ + c₁x + … + cₙxⁿ, cₙ ≠ 0, by radicals. They come unsorted, and only as exact as the cancellation in
/// the formulas allows; `PolynomialRoots` sorts and polishes them.
namespace kelm {

struct QuadraticRoots {
    enum class Kind { Double = 1, TwoReal = 2, ComplexPair = 3 };

    Kind kind = Kind::Double;
    double re1 = 0.0;  ///< The smaller of two real roots.
    double im1 = 0.0;  ///< Negative in a complex pair.
    double re2 = 0.0;
    double im2 = 0.0;
};

/// Both roots, real or not. Roots that differ by less than about 1e-6 of their size count as a double root.
[[nodiscard]] QuadraticRoots quadraticRoots(double c0, double c1, double c2);

/// The real roots in ascending order, a double root once.
[[nodiscard]] RootList solveQuadratic(double c0, double c1, double c2);

/// The real roots by Cardano's method.
[[nodiscard]] RootList solveCubic(double c0, double c1, double c2, double c3);

/// The real roots by Ferrari's method. A multiple root may come more than once.
[[nodiscard]] RootList solveQuartic(double c0, double c1, double c2, double c3, double c4);

}  // namespace kelm
