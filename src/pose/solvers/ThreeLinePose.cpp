#include "pose/solvers/ThreeLinePose.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>

#include "math/Scalar.h"
#include "math/algebra/PolynomialRoots.h"
#include "pose/geometry/Rotations.h"
#include "pose/solvers/PoseCandidates.h"

// Turn the camera so that the first plane's normal is the z axis, and the model so that the first direction is the x
// axis and the others lie in z = 0. The rotations that keep the first line in its plane are then Rz(α) Rx(β). Each of
// the other two lines gives an equation that is linear in cos α and sin α, and cos² α + sin² α = 1 is a quartic in
// cos β.

namespace kelm {
namespace {

using Lines = std::array<LineCorrespondence, 3>;
using Phasor = std::complex<double>;

bool coincide(const LineCorrespondence& a, const LineCorrespondence& b) {
    const Line3D link{a.model.point, b.model.point - a.model.point};
    return a.image.isSameLine(b.image) || (a.model.isParallel(b.model) && a.model.isParallel(link));
}

bool isDegenerate(const Lines& lines) {
    constexpr float kMinDirection2 = 0.001f;
    for (int i = 0; i < 3; ++i) {
        if (lines[i].model.direction.squaredLength() < kMinDirection2) return true;
        if (coincide(lines[i], lines[(i + 1) % 3])) return true;
    }
    return lines[0].model.isParallel(lines[1].model) && lines[0].model.isParallel(lines[2].model);
}

/// Puts first the line that crosses the other two most steeply, which keeps the quartic's leading coefficient from
/// vanishing.
Lines steepestFirst(Lines lines) {
    // That is the one left over from the most nearly parallel pair.
    std::array<float, 3> sineOfOthers;
    for (int i = 0; i < 3; ++i) {
        const Vector3D next = lines[(i + 1) % 3].model.direction.normalized();
        sineOfOthers[i] = next.cross(lines[(i + 2) % 3].model.direction.normalized()).length();
    }
    std::rotate(lines.begin(), lines.begin() + core::argMin(sineOfOthers), lines.end());
    return lines;
}

/// l · Rz(α) Rx(β) D = 0, written as Re((z0 + z1 cos β) e^(-iα)) + e sin β = 0.
struct DirectionEquation {
    Phasor z0;
    Phasor z1;
    double e;

    DirectionEquation(const Vector3D& l, const Vector3D& d)
        : z0(Phasor(l.x, l.y) * double{d.x}), z1(Phasor(l.y, -l.x) * double{d.y}), e(double{l.z} * d.y) {}
};

/// Cramer's rule on two such equations: with c = cos β, e^(iα) = sin β (n0 + n1 c) / (d0 + d1 c + d2 c²).
class SecondAngle {
public:
    SecondAngle(const DirectionEquation& p, const DirectionEquation& q)
        : n0_(Phasor(0, 1) * (p.e * q.z0 - q.e * p.z0)),
          n1_(Phasor(0, 1) * (p.e * q.z1 - q.e * p.z1)),
          d0_(cross(p.z0, q.z0)),
          d1_(cross(p.z0, q.z1) + cross(p.z1, q.z0)),
          d2_(cross(p.z1, q.z1)) {}

    /// (1 - c²) |numerator|² - denominator², which is zero where that number has modulus 1.
    [[nodiscard]] PolynomialRoots quartic() const {
        const double m0 = std::norm(n0_);
        const double m1 = 2 * (std::conj(n0_) * n1_).real();
        const double m2 = std::norm(n1_);
        return {m0 - d0_ * d0_, m1 - 2 * d0_ * d1_, m2 - m0 - d1_ * d1_ - 2 * d0_ * d2_, -m1 - 2 * d1_ * d2_,
                -m2 - d2_ * d2_};
    }

    [[nodiscard]] double at(double beta) const {
        const double c = std::cos(beta);
        return std::arg((n0_ + n1_ * c) * (std::sin(beta) / (d0_ + (d1_ + d2_ * c) * c)));
    }

private:
    static double cross(const Phasor& a, const Phasor& b) { return (std::conj(a) * b).imag(); }

    Phasor n0_, n1_;
    double d0_, d1_, d2_;
};

/// The mean of the lines' points and second points.
Vector3D modelCentre(const Lines& lines) {
    Vector3D sum;
    for (const LineCorrespondence& line : lines) sum += line.model.point + line.model.secondPoint();
    return sum / 6.0f;
}

/// Solves lᵢ · t = -lᵢ · R Pᵢ.
Vector3D fitTranslation(const Lines& lines, const Matrix3x3& rotation) {
    constexpr float kMinDeterminant = 1e-6f;
    Matrix3x3 system;
    Vector3D rightSide;
    for (int i = 0; i < 3; ++i) {
        system.setRow(i, lines[i].planeNormal());
        rightSide[i] = -system.row(i).dot(rotation * lines[i].model.point);
    }

    if (std::abs(system.determinant()) <= kMinDeterminant) {
        // The planes share a ray, and the third says nothing new. In its place, fix the distance along that ray.
        const Vector3D common = system.row(0).cross(system.row(1)).normalized();
        system.setRow(2, common.z < 0.0f ? -common : common);
        rightSide.z = 1.0f - system.row(2).dot(rotation * modelCentre(lines));
    }
    return system.inverse() * rightSide;
}

}  // namespace

int solvePoseThreeLines(const LineCorrespondence& line1, const LineCorrespondence& line2,
                        const LineCorrespondence& line3, PoseSolutions& poses) {
    if (isDegenerate({line1, line2, line3})) return 0;

    const Lines lines = steepestFirst({line1, line2, line3});
    const Matrix3x3 fromCamera = rotationOntoZ(lines[0].planeNormal(), lines[1].planeNormal());
    const Matrix3x3 fromModel = rotationOntoX(lines[0].model.direction, lines[1].model.direction);
    const auto equationOf = [&](const LineCorrespondence& line) {
        return DirectionEquation(fromCamera * line.planeNormal(), fromModel * line.model.direction.normalized());
    };
    const SecondAngle alpha(equationOf(lines[1]), equationOf(lines[2]));

    PoseCandidates candidates({}, lines, poses);
    PolynomialRoots quartic = alpha.quartic();
    for (const double cosine : quartic.solve(RootOrder::Unsorted)) {
        if (std::abs(cosine) > 1) continue;
        for (const double beta : {std::acos(cosine), -std::acos(cosine)}) {
            const Matrix3x3 canonical = Matrix3x3::rotation({0, 0, 1}, static_cast<float>(alpha.at(beta))) *
                                        Matrix3x3::rotation({1, 0, 0}, static_cast<float>(beta));
            const Matrix3x3 rotation = fromCamera.transpose() * canonical * fromModel;
            candidates.offer({rotation, fitTranslation(lines, rotation)});
        }
    }
    return candidates.count();
}

}  // namespace kelm
