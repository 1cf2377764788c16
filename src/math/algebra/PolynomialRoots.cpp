/*
 * Finds real roots in stages and keeps them in roots_. The degree selects a closed formula or the
 * general solver, non-finite results are dropped, and for sorted output the estimates are merged
 * and refined one by one. roots() reuses the stored list, and hasRealRoot() falls back on it when
 * no shortcut applies.
 */
#include "math/algebra/PolynomialRoots.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "math/algebra/ClosedFormRoots.h"
#include "math/algebra/RootRefinement.h"
#include "math/algebra/SturmChain.h"

namespace kelm {
namespace {

constexpr double kPolishingRadius = 1e-5;

bool isFinite(const Polynomial<double>& p) {
    for (int i = 0; i < p.length(); ++i) {
        if (!std::isfinite(p.coefficient(i))) return false;
    }
    return true;
}

RootList solveByDegree(const Polynomial<double>& p) {
    const auto c = [&p](int i) { return p.coefficient(i); };
    switch (p.degree()) {
        case 1: return {-c(0) / c(1)};
        case 2: return solveQuadratic(c(0), c(1), c(2));
        case 3: return solveCubic(c(0), c(1), c(2), c(3));
        case 4: return solveQuartic(c(0), c(1), c(2), c(3), c(4));
        default: return solveGeneral(p);
    }
}

void dropNonFinite(RootList& roots) {
    roots.resize(std::remove_if(roots.begin(), roots.end(), [](double x) { return !std::isfinite(x); }) -
                 roots.begin());
}

void mergeEqualNeighbours(RootList& roots) {
    roots.resize(std::unique(roots.begin(), roots.end()) - roots.begin());
}

/// Refines each estimate in a small window that stops half-way to a neighbour inside it.
RootList sortedAndPolished(const Polynomial<double>& p, RootList estimates) {
    std::sort(estimates.begin(), estimates.end());
    mergeEqualNeighbours(estimates);
    mergeCoincidentRoots(p, estimates);

    RootList roots;
    for (size_t i = 0; i < estimates.size(); ++i) {
        const double estimate = estimates[i];
        double lo = estimate - kPolishingRadius;
        double hi = estimate + kPolishingRadius;
        // Estimates 1.0 and 1.000004 get windows that meet at 1.000002, so neither refinement can
        // wander to the other's root.
        if (i > 0 && estimates[i - 1] > lo) lo = (estimates[i - 1] + estimate) / 2.0;
        if (i + 1 < estimates.size() && estimates[i + 1] < hi) hi = (estimate + estimates[i + 1]) / 2.0;

        // Where p vanishes over an interval, about a root of high multiplicity, bisection may have stopped anywhere
        // in it, too far for the window; the estimate is then as good as any.
        const double root = refineRoot(p, lo, hi);
        // refineRoot reports failure by a result outside the window, so this range check must
        // stay.
        if (root >= lo && root <= hi) {
            roots.push_back(root);
        } else if (vanishesAt(p, estimate)) {
            roots.push_back(estimate);
        }
    }
    // Adjacent windows share an end, on which both refinements may land.
    mergeEqualNeighbours(roots);
    return roots;
}

}  // namespace

std::span<const double> PolynomialRoots::solve(RootOrder order) & {
    if (degree() < 1) return roots_;

    roots_ = isFinite(*this) ? solveByDegree(*this) : RootList();
    // Must precede sorting, as NaN has no place in the order std::sort relies on.
    dropNonFinite(roots_);
    if (order == RootOrder::Sorted) roots_ = sortedAndPolished(*this, roots_);
    return roots_;
}

// Changing the coefficients does not clear roots_, so solve must be called again after a change.
std::span<const double> PolynomialRoots::roots() & {
    return roots_.empty() ? solve(RootOrder::Unsorted) : roots_;
}

bool PolynomialRoots::hasRealRoot() {
    if (degree() < 1 || !isFinite(*this)) return false;
    // An odd-degree polynomial has opposite signs far out on either side, so it must cross zero.
    if (degree() % 2 != 0) return true;
    if (degree() == 2) return coefficient(1) * coefficient(1) >= 4.0 * coefficient(0) * coefficient(2);
    return !roots().empty();
}

}  // namespace kelm
