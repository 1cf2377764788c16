#pragma once

#include <vector>

#include "math/algebra/Polynomial.h"
#include "math/algebra/RootList.h"

namespace kelm {

/// A polynomial without multiple roots, its derivative, and the negated remainders of Euclid's algorithm on the two.
/// By Sturm's theorem the polynomial has signChanges(lo) - signChanges(hi) roots in (lo, hi].
using SturmChain = std::vector<Polynomial<double>>;

/// The chain of the square-free part of `p`, up to the first remainder that has no real root.
[[nodiscard]] SturmChain buildSturmChain(const Polynomial<double>& p);

[[nodiscard]] int signChanges(const SturmChain& chain, double x);

/// The distinct real roots of a polynomial of any degree, in ascending order. Roots too close to be told apart in
/// double precision come as one.
[[nodiscard]] RootList solveGeneral(const Polynomial<double>& p);

}  // namespace kelm
