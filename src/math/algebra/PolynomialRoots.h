#pragma once

#include <span>

#include "math/algebra/Polynomial.h"
#include "math/algebra/RootList.h"

namespace kelm {

enum class RootOrder {
    /// As the formulas give them, a multiple root possibly more than once.
    Unsorted,
    /// Ascending, distinct and polished to full precision. An estimate with no root within 1e-5 of it is dropped,
    /// unless the polynomial vanishes at it to working precision, as about a root of high multiplicity.
    Sorted,
};

/// A real polynomial with its real roots: by radicals, and without allocating, up to degree 4; by Sturm's theorem
/// above. The polynomial must be trimmed, as it is when built from a braced list.
///
///     PolynomialRoots quartic{c0, c1, c2, c3, c4};
///     for (const double x : quartic.solve(RootOrder::Sorted)) …
class PolynomialRoots : public Polynomial<double> {
public:
    using Polynomial::Polynomial;
    explicit PolynomialRoots(const Polynomial& polynomial) : Polynomial(polynomial) {}

    /// Finds and returns the roots, all of them finite. A polynomial with a non-finite coefficient has none. A constant
    /// is not solved, and keeps the roots found before.
    std::span<const double> solve(RootOrder order) &;

    /// The roots found last; when there are none, those of a new unsorted `solve`.
    [[nodiscard]] std::span<const double> roots() &;

    /// Solves only where the degree or the discriminant does not tell. False for a constant, the zero polynomial
    /// included, since no root is ever listed for one.
    [[nodiscard]] bool hasRealRoot();

private:
    RootList roots_;
};

}  // namespace kelm
