#include "math/algebra/ClosedFormRoots.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <span>

#include "math/algebra/RootRefinement.h"

namespace kelm {
namespace {

using Kind = QuadraticRoots::Kind;

constexpr double kThird = 1.0 / 3.0;

RootList shifted(RootList roots, double offset) {
    for (double& root : roots) root += offset;
    return roots;
}

/// Solves y³ + 3p y + q = 0 as y = u - p / u, where u³ is a root of the resolvent z² + q z - p³.
RootList solveDepressedCubic(double p, double q) {
    constexpr double kTripleRootRadius = 1e-20;
    constexpr double kSin120 = std::numbers::sqrt3 / 2.0;

    const QuadraticRoots z = quadraticRoots(-p * p * p, q, 1.0);
    // The smaller of two real roots has lost its digits to cancellation.
    const double re = std::abs(z.re2) > std::abs(z.re1) ? z.re2 : z.re1;
    const double radius = std::cbrt(std::hypot(re, z.im1));
    if (radius < kTripleRootRadius) return {0.0};

    const double amplitude = radius - p / radius;
    const double simpleRoot = re > 0.0 ? amplitude : -amplitude;
    if (z.kind == Kind::TwoReal) return {simpleRoot};
    if (z.kind == Kind::Double) {
        const double doubleRoot = -simpleRoot / 2.0;
        return {std::min(simpleRoot, doubleRoot), std::max(simpleRoot, doubleRoot)};
    }

    const double angle = std::atan2(z.im1, re) / 3.0;
    const double cosine = std::cos(angle);
    const double turned = kSin120 * std::sin(angle);
    return {amplitude * cosine, amplitude * (-cosine / 2.0 - turned), amplitude * (-cosine / 2.0 + turned)};
}

/// Rounding, in the shift above all, can put the discriminant of a double root on the wrong side of zero and so turn it
/// into a complex pair. Each centre of such a pair at which `p` vanishes to working precision is taken as a root.
void addDoubleRootsOfPairs(const Polynomial<double>& p, std::span<const double> pairCentres, RootList& roots) {
    for (const double centre : pairCentres) {
        if (vanishesAt(p, centre)) roots.push_back(centre);
    }
}

/// The real roots of y² + b y + c, or the centre of their complex pair in `pairCentres`.
void solveFactor(double b, double c, RootList& roots, RootList& pairCentres) {
    const RootList factorRoots = solveQuadratic(c, b, 1.0);
    if (factorRoots.empty()) pairCentres.push_back(-b / 2.0);
    for (const double root : factorRoots) roots.push_back(root);
}

/// Solves y⁴ + p y² + q y + r = 0 through its factors y² ± s y + (p + s² ∓ t) / 2, where s t = q and s² is a root of
/// the resolvent cubic.
RootList solveDepressedQuartic(double p, double q, double r, RootList& pairCentres) {
    constexpr double kResolventNoise = 1e-9;

    double m = 0.0;
    for (const double root : solveCubic(-q * q, p * p - 4.0 * r, 2.0 * p, 1.0)) m = std::max(m, root);

    const double u = p + m;
    double s = std::sqrt(m);
    double t = 0.0;
    if (m > kResolventNoise * (std::abs(p) + std::sqrt(std::abs(r)))) {
        t = q / s;
    } else {
        // Nearly biquadratic: s is mostly rounding error, so t must come from the constant term instead.
        const double radicand = u * u - 4.0 * r;
        if (radicand < 0.0) {
            pairCentres.push_back(0.0);
            return {};
        }
        t = q < 0.0 ? -std::sqrt(radicand) : std::sqrt(radicand);
        if (t != 0.0) s = q / t;
    }

    RootList roots;
    solveFactor(s, (u - t) / 2.0, roots, pairCentres);
    solveFactor(-s, (u + t) / 2.0, roots, pairCentres);
    return roots;
}

}  // namespace

QuadraticRoots quadraticRoots(double c0, double c1, double c2) {
    constexpr double kDoubleRootTolerance = 1e-12;

    const double scale = 1.0 / c2;
    const double h = c1 * 0.5 * scale;
    const double discriminant = h * h - c0 * scale;
    const double tolerance = h * h * kDoubleRootTolerance;
    const double spread = std::sqrt(std::abs(discriminant));
    if (discriminant > tolerance) return {.kind = Kind::TwoReal, .re1 = -spread - h, .re2 = spread - h};
    if (discriminant >= -tolerance) return {.kind = Kind::Double, .re1 = -h, .re2 = -h};
    return {.kind = Kind::ComplexPair, .re1 = -h, .im1 = -spread, .re2 = -h, .im2 = spread};
}

RootList solveQuadratic(double c0, double c1, double c2) {
    const QuadraticRoots roots = quadraticRoots(c0, c1, c2);
    if (roots.kind == Kind::TwoReal) return {roots.re1, roots.re2};
    if (roots.kind == Kind::Double) return {roots.re1};
    return {};
}

RootList solveCubic(double c0, double c1, double c2, double c3) {
    const double scale = 1.0 / c3;
    const double a = c2 * scale;
    const double b = c1 * scale;
    const double c = c0 * scale;
    const double s = a * kThird;
    RootList roots = shifted(solveDepressedCubic((b - a * s) / 3.0, c + (2.0 * s * s - b) * s), -s);

    // One real root leaves a complex pair, whose centre the roots' sum -a gives; a triple root is its own.
    if (const double pairCentre = -(a + roots[0]) / 2.0; roots.size() == 1 && pairCentre != roots[0]) {
        addDoubleRootsOfPairs(Polynomial<double>{c0, c1, c2, c3}, std::array{pairCentre}, roots);
    }
    return roots;
}

RootList solveQuartic(double c0, double c1, double c2, double c3, double c4) {
    const double scale = 1.0 / c4;
    const double a = c3 * scale;
    const double b = c2 * scale;
    const double c = c1 * scale;
    const double d = c0 * scale;
    const double h = a / 2.0;
    const double e = a / 4.0;
    const double p = b - 3.0 * h * e;
    const double q = c + (h * h - b) * h;
    const double r = d + (-c + (b - 3.0 * e * e) * e) * e;
    RootList pairCentres;
    RootList roots = shifted(solveDepressedQuartic(p, q, r, pairCentres), -e);
    addDoubleRootsOfPairs(Polynomial<double>{c0, c1, c2, c3, c4}, shifted(pairCentres, -e), roots);
    return roots;
}

}  // namespace kelm
