#include "math/algebra/RootRefinement.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kelm {
namespace {

/// False position and Newton's method can creep towards a multiple root for ever.
constexpr int kMaxSteps = 10000;

/// An interval at whose ends a polynomial has opposite signs.
struct Bracket {
    double lo;
    double hi;
    double valueAtLo;
    double valueAtHi;

    /// Moves to `x` the end at which the polynomial has the sign of `value`.
    void narrowTo(double x, double value) {
        if (std::signbit(value) == std::signbit(valueAtLo)) {
            lo = x;
            valueAtLo = value;
        } else {
            hi = x;
            valueAtHi = value;
        }
    }

    bool surrounds(double x) const { return std::min(lo, hi) < x && x < std::max(lo, hi); }
};

double bisect(const Polynomial<double>& p, Bracket bracket) {
    while (true) {
        const double middle = (bracket.lo + bracket.hi) / 2.0;
        const double value = p.evaluate(middle);
        if (value == 0.0 || !bracket.surrounds(middle)) return middle;
        bracket.narrowTo(middle, value);
    }
}

double followChords(const Polynomial<double>& p, Bracket bracket) {
    for (int step = 0; step < kMaxSteps; ++step) {
        const auto [lo, hi, valueAtLo, valueAtHi] = bracket;
        const double x = (hi * valueAtLo - lo * valueAtHi) / (valueAtLo - valueAtHi);
        const double value = p.evaluate(x);
        if (value == 0.0 || !bracket.surrounds(x)) return x;
        bracket.narrowTo(x, value);
    }
    return bisect(p, bracket);
}

/// Closes in on the first of `p` and its derivatives that changes sign between `lo` and `hi`.
double refineWith(double (&closeIn)(const Polynomial<double>&, Bracket), const Polynomial<double>& p, double lo,
                  double hi) {
    const Bracket bracket{lo, hi, p.evaluate(lo), p.evaluate(hi)};
    if (bracket.valueAtLo == 0.0) return lo;
    if (bracket.valueAtHi == 0.0) return hi;
    if (std::signbit(bracket.valueAtLo) != std::signbit(bracket.valueAtHi)) return closeIn(p, bracket);

    const Polynomial<double> derivative = p.derivative();
    if (derivative.degree() >= 2) return refineWith(closeIn, derivative, lo, hi);
    if (derivative.degree() == 1) return -derivative.coefficient(0) / derivative.coefficient(1);
    return lo - (hi - lo);
}

}  // namespace

// Each fused step of Horner's rule rounds its result y once, by at most u |y|, and later steps multiply that error by
// |x|: a running bound on the error that follows the cancellation as it happens.
bool vanishesAt(const Polynomial<double>& p, double x) {
    constexpr double kUnitRoundoff = std::numeric_limits<double>::epsilon() / 2;
    if (p.empty()) return true;
    double value = p.coefficient(p.degree());
    double errorBound = 0.0;
    for (int i = p.degree() - 1; i >= 0; --i) {
        value = std::fma(value, x, p.coefficient(i));
        errorBound = std::fma(errorBound, std::abs(x), std::abs(value));
    }
    return std::abs(value) <= kUnitRoundoff * errorBound;
}

void mergeCoincidentRoots(const Polynomial<double>& p, RootList& roots) {
    RootList merged;
    size_t first = 0;
    for (size_t i = 1; i <= roots.size(); ++i) {
        if (i < roots.size() && vanishesAt(p, (roots[i - 1] + roots[i]) / 2.0)) continue;
        merged.push_back((roots[first] + roots[i - 1]) / 2.0);
        first = i;
    }
    roots = merged;
}

double refineRoot(const Polynomial<double>& p, double lo, double hi) {
    return refineWith(bisect, p, lo, hi);
}

double refineRootFalsePosition(const Polynomial<double>& p, double lo, double hi) {
    return refineWith(followChords, p, lo, hi);
}

double refineRootNewton(const Polynomial<double>& p, const Polynomial<double>& derivative, double lo, double hi) {
    constexpr double kInitialDamping = 0.001;
    constexpr double kDampingFactor = 10.0;
    constexpr double kNegligible = 1e-38;

    if (p.evaluate(lo) * p.evaluate(hi) < 0.0) return refineRoot(p, lo, hi);

    double x = (lo + hi) / 2.0;
    double value = p.evaluate(x);
    double slope = derivative.evaluate(x);
    double damping = kInitialDamping;
    for (int step = 0; step < kMaxSteps && std::abs(slope) >= kNegligible; ++step) {
        const double next = std::min(std::max(x - value / (damping / slope + slope), lo), hi);
        if (std::abs(next - x) < kNegligible) break;

        const double nextValue = p.evaluate(next);
        if (std::abs(nextValue) < std::abs(value)) {
            x = next;
            value = nextValue;
            slope = derivative.evaluate(x);
            damping /= kDampingFactor;
        } else {
            damping *= kDampingFactor;
        }
    }
    return x;
}

}  // namespace kelm
