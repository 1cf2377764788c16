#include "math/algebra/SturmChain.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "math/algebra/PolynomialRoots.h"
#include "math/algebra/RootRefinement.h"

namespace kelm {
namespace {

/// `dividend` modulo `divisor`, less any leading coefficients that have cancelled down to rounding error. As the next
/// divisor's leading coefficient, such an error would decide every later sign and so lose even well-separated roots;
/// as the last remainder, it would hide the common divisor of a polynomial with a multiple root and its derivative.
Polynomial<double> significantRemainder(const Polynomial<double>& dividend, const Polynomial<double>& divisor) {
    // Not this division's rounding alone: both operands carry that of every division before them. For polynomials of
    // degree 5 to 8 with multiple roots, the remainder after the common divisor of p and p' reached 1e-11 of its
    // terms, and rarely more; a tenfold higher bound would take two roots 1e-5 apart for one several times as often.
    constexpr double kCancellationNoise = 1e-12;

    Polynomial<double> quotient;
    Polynomial<double> remainder;
    dividend.divide(divisor, quotient, remainder);
    for (int k = remainder.degree(); k >= 0; --k) {
        double terms = std::abs(dividend.coefficient(k));
        for (int i = 0; i <= std::min(k, quotient.degree()); ++i) {
            terms += std::abs(quotient.coefficient(i) * divisor.coefficient(k - i));
        }
        if (!(std::abs(remainder.coefficient(k)) < kCancellationNoise * terms)) break;
        remainder.coefficient(k) = 0.0;
    }
    remainder.trim();
    return remainder;
}

/// p, p' and their successive remainders, the last of which is their greatest common divisor.
SturmChain remainderSequence(const Polynomial<double>& p) {
    SturmChain chain{p, p.derivative()};
    while (chain.back().degree() >= 1) {
        const Polynomial<double> remainder = significantRemainder(chain[chain.size() - 2], chain.back());
        if (remainder.empty()) break;
        chain.push_back(remainder);
    }
    return chain;
}

/// An end of an interval, with the chain's sign changes there.
struct Bound {
    double x;
    int changes;
};

/// Appends the roots in (lo, hi], halving the interval until each has a part to itself.
void isolateRoots(const SturmChain& chain, Bound lo, Bound hi, RootList& roots) {
    const Polynomial<double>& p = chain.front();
    while (lo.changes > hi.changes) {
        // A root on the lower end belongs to the interval below, and must be left behind before refining.
        if (lo.changes - hi.changes == 1 && p.evaluate(lo.x) != 0.0) {
            // A chain that rounding has spoilt may count a root where p keeps its sign; what is found there is a root
            // of a derivative.
            const double root = refineRoot(p, lo.x, hi.x);
            if (std::signbit(p.evaluate(lo.x)) != std::signbit(p.evaluate(hi.x)) || vanishesAt(p, root)) {
                roots.push_back(root);
            }
            return;
        }

        const double x = (lo.x + hi.x) / 2.0;
        if (!(lo.x < x && x < hi.x)) {
            roots.push_back(hi.x);
            return;
        }

        // Inside a cluster of roots the signs are noise, which must not conjure up further roots.
        const Bound middle{x, std::clamp(signChanges(chain, x), hi.changes, lo.changes)};
        isolateRoots(chain, lo, middle, roots);
        lo = middle;
    }
}

}  // namespace

SturmChain buildSturmChain(const Polynomial<double>& p) {
    SturmChain chain = remainderSequence(p);
    if (chain.back().degree() >= 1) {
        Polynomial<double> squareFree;
        Polynomial<double> remainder;
        p.divide(chain.back(), squareFree, remainder);
        chain = remainderSequence(squareFree);
    }

    for (size_t k = 2; k < chain.size(); ++k) {
        // Negating each remainder as it arises would give the signs + + - - + + - - …
        if (k % 4 >= 2) chain[k].scale(-1.0);
        if (!PolynomialRoots(chain[k]).hasRealRoot()) chain.resize(k + 1);
    }
    return chain;
}

int signChanges(const SturmChain& chain, double x) {
    int changes = 0;
    double reference = 0.0;
    for (const Polynomial<double>& entry : chain) {
        const double value = entry.evaluate(x);
        if (value * reference < 0.0) ++changes;
        if (&entry == &chain.front() || std::abs(value) > kVanishingCoefficient) reference = value;
    }
    return changes;
}

RootList solveGeneral(const Polynomial<double>& p) {
    if (p.degree() < 1) return {};
    const double cauchyBound = p.maxAbsCoefficient(p.degree() - 1) / std::abs(p.coefficient(p.degree())) + 1.0;
    if (!std::isfinite(cauchyBound)) return {};

    const SturmChain chain = buildSturmChain(p);
    RootList roots;
    isolateRoots(chain, {-cauchyBound, signChanges(chain, -cauchyBound)},
                 {cauchyBound, signChanges(chain, cauchyBound)}, roots);

    // A multiple root is a root of p' too. Rounding may hide the common divisor of p and p' that the chain needs to
    // count it, so the roots of p' at which p vanishes are taken as well.
    PolynomialRoots derivative(p.derivative());
    for (const double critical : derivative.solve(RootOrder::Sorted)) {
        if (vanishesAt(p, critical)) roots.push_back(critical);
    }
    std::sort(roots.begin(), roots.end());
    mergeCoincidentRoots(p, roots);
    return roots;
}

}  // namespace kelm
