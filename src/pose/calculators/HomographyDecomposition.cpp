#include "pose/calculators/HomographyDecomposition.h"

#include <algorithm>
#include <cmath>

namespace kelm {
namespace {

/// When all singular values are closer than this, the homography says nothing about the plane.
constexpr float kMinSpread = 0.001f;

/// Two singular values this close count as one.
constexpr float kEqual = 1e-6f;

/// H / H₂₂ = U diag(d₁, d₂, d₃) Vᵀ.
struct Factors {
    Matrix3x3 u;
    Matrix3x3 v;
    float d1;
    float d2;
    float d3;
    /// det U det V, which is ±1.
    float sign;

    float spread() const { return d1 - d3; }

    /// The normal in the frame of V, (x₁, 0, x₃), but for the signs of its components. Zero when it is undetermined.
    Vector3D unsignedNormal() const {
        if (spread() < kMinSpread) return {};
        const auto component = [this](float larger, float smaller) {
            const float numerator = larger * larger - smaller * smaller;
            return numerator > 0.0f ? std::sqrt(numerator / (d1 * d1 - d3 * d3)) : 0.0f;
        };
        return {component(d1, d2), 0.0f, component(d2, d3)};
    }

    /// Of the angle by which R' turns about y, for a positive sign.
    float cosine() const { return (d1 * d3 + d2 * d2) / (d2 * (d1 + d3)); }
};

/// R' and t' of diag(d₁, d₂, d₃) = ±d₂ R' + t' n'ᵀ, where n' is the normal in the frame of V.
struct DiagonalMotion {
    Matrix3x3 rotation;
    Vector3D translation;
};

std::optional<Factors> factorise(const Matrix3x3& homography) {
    const Matrix3x3 scaled = homography / homography(2, 2);
    if (!isFinite(scaled)) return std::nullopt;
    const auto [u, d, v] = scaled.svd();
    return Factors{u, v, d.x, d.y, d.z, u.determinant() * v.determinant()};
}

Vector3D withOppositeZ(const Vector3D& v) {
    return {v.x, v.y, -v.z};
}

Matrix3x3 turnAboutY(float cosine, float sine) {
    return Matrix3x3::fromRows({cosine, 0.0f, -sine}, {0.0f, 1.0f, 0.0f}, {sine, 0.0f, cosine});
}

/// For a positive sign: both cameras are on the same side of the plane.
DiagonalMotion sameSideMotion(const Factors& f, const Vector3D& normal) {
    const Vector3D translation = f.spread() > kEqual ? f.spread() * withOppositeZ(normal) : Vector3D();
    if (f.d1 - f.d2 <= kEqual || f.d2 - f.d3 <= kEqual) return {Matrix3x3::identity(), translation};
    return {turnAboutY(f.cosine(), f.spread() * normal.x * normal.z / f.d2), translation};
}

/// For a negative sign: the plane lies between the cameras.
DiagonalMotion oppositeSideMotion(const Factors& f, const Vector3D& normal) {
    const Vector3D translation = (f.d1 + f.d3) * normal;
    if (f.d1 - f.d2 <= kEqual) return {Matrix3x3::diagonal({-1.0f, -1.0f, 1.0f}), translation};
    if (f.d2 - f.d3 <= kEqual) return {Matrix3x3::diagonal({1.0f, -1.0f, -1.0f}), translation};

    const float cosine = (f.d1 * f.d3 - f.d2 * f.d2) / (f.d2 * f.spread());
    const float sine = normal.x * normal.z * (f.d1 + f.d3) / f.d2;
    return {Matrix3x3::fromRows({cosine, 0.0f, sine}, {0.0f, -1.0f, 0.0f}, {sine, 0.0f, -cosine}), translation};
}

Vector3D closestVisibleNormal(const Factors& f, std::span<const Vector3D> points, const Vector3D& previous) {
    const Vector3D first = f.v * f.unsignedNormal();
    const Vector3D second = f.v * withOppositeZ(f.unsignedNormal());

    Vector3D best = previous;
    float bestScore = -2.0f;
    for (const Vector3D& candidate : {first, -first, second, -second}) {
        const auto isHidden = [&](const Vector3D& point) { return candidate.dot(point) < 0.0f; };
        const float score = candidate.dot(previous);
        if (score > bestScore && std::none_of(points.begin(), points.end(), isHidden)) {
            best = candidate;
            bestScore = score;
        }
    }
    return best;
}

/// In the frame of V; zero when no candidate agrees with the hint.
Vector3D closestHintedNormal(const Factors& f, const Vector3D& hint) {
    const Vector3D first = f.unsignedNormal();
    const Vector3D second = -withOppositeZ(first);

    Vector3D best;
    float bestScore = 0.0f;
    for (const Vector3D& candidate : {-first, first, -second, second}) {
        const Vector3D normal = f.v * candidate;
        if (normal.z >= 0.0f && normal.dot(hint) > bestScore) {
            best = candidate;
            bestScore = normal.dot(hint);
        }
    }
    return best;
}

std::optional<HomographyDecomposition> ifFinite(const HomographyDecomposition& result) {
    if (!isFinite(result.pose) || !isFinite(result.planePoint)) return std::nullopt;
    return result;
}

}  // namespace

std::optional<HomographyDecomposition> decomposeHomographyByVisibility(const Matrix3x3& homography,
                                                                       std::span<const Vector3D> visiblePoints,
                                                                       const Vector3D& previousNormal) {
    const std::optional<Factors> factors = factorise(homography);
    if (!factors) return std::nullopt;
    const Factors& f = *factors;
    if (f.sign <= 0.0f && f.spread() < kMinSpread) return std::nullopt;

    Vector3D normal = previousNormal;
    Vector3D diagonalNormal = f.unsignedNormal();
    if (f.spread() > kMinSpread) {
        normal = closestVisibleNormal(f, visiblePoints, previousNormal);
        diagonalNormal = {normal.dot(f.v.column(0)), 0.0f, normal.dot(f.v.column(2))};
    }

    const auto [rotation, translation] =
        f.sign > 0.0f ? sameSideMotion(f, diagonalNormal) : oppositeSideMotion(f, diagonalNormal);
    const float distance = std::abs(f.sign) * f.d2;
    const Matrix4x4 pose(f.sign * f.u * rotation * f.v.transpose(), f.u * translation / distance);
    return ifFinite({pose, normal, distance, normal * distance});
}

std::optional<HomographyDecomposition> decomposeHomographyByHint(const Matrix3x3& homography, const Vector3D& hint) {
    const std::optional<Factors> factors = factorise(homography);
    if (!factors || factors->sign < 0.0f) return std::nullopt;
    const Factors& f = *factors;

    const Vector3D diagonalNormal = closestHintedNormal(f, hint);
    const Vector3D normal = diagonalNormal == Vector3D() ? hint : f.v * diagonalNormal;

    const float cosine = std::min(f.cosine(), 1.0f);
    const float sine = std::sqrt(1.0f - cosine * cosine);
    const Matrix3x3 rotation = turnAboutY(cosine, diagonalNormal.x * diagonalNormal.z < 0.0f ? -sine : sine);
    const Vector3D translation = f.spread() * withOppositeZ(diagonalNormal);
    const Matrix4x4 pose(f.u * rotation * f.v.transpose(), f.u * translation / f.d2);
    return ifFinite({pose, normal, f.d2, {0.0f, 0.0f, f.d2 / normal.z}});
}

}  // namespace kelm
