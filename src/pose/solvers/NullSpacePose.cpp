/*
 * Estimates a pose linearly: it normalises rays and model points, stacks two equations per
 * correspondence in the twelve projection elements, and takes the right singular vectors with
 * small singular values as candidate projections. Each is mapped back to the caller's coordinates
 * before refineNullSpaceCombination mixes them into one pose. The incoming pose supplies only its
 * rotation, as the target of that mixing, and is overwritten at the end.
 */
#include "pose/solvers/NullSpacePose.h"

#include <array>
#include <cmath>
#include <vector>

#include "math/Matrix.h"
#include "math/decomposition/SVD.h"
#include "math/geometry/Quaternion.h"
#include "pose/solvers/NullSpaceCombination.h"

namespace kelm {
namespace {

using Correspondences = std::span<const PointCorrespondence>;

constexpr int kProjectionElements = 12;

/// The map p ↦ scale p + offset.
struct Normalization {
    float scale;
    Vector3D offset;
};

/// Centres the first `dimension` coordinates of one side and scales each to a variance of 1 on average.
std::optional<Normalization> normalizationOf(Correspondences correspondences, Vector3D PointCorrespondence::*side,
                                             int dimension) {
    const auto count = static_cast<double>(correspondences.size());
    std::array<double, 3> mean{};
    double variance = 0.0;
    for (int axis = 0; axis < dimension; ++axis) {
        for (const PointCorrespondence& c : correspondences) mean[axis] += (c.*side)[axis];
        mean[axis] /= count;
        // Summed about the mean, so that coincident points give exactly zero.
        for (const PointCorrespondence& c : correspondences) {
            const double deviation = (c.*side)[axis] - mean[axis];
            variance += deviation * deviation / count;
        }
    }
    // Also catches an empty set, whose variance stays zero while its mean is 0 / 0, and NaN
    // coordinates, since the comparison is negated.
    if (!(variance > 0.0)) return std::nullopt;

    // `variance` is summed over the axes. Two rays at x = ±0.1 with equal y give 0.01 and a scale
    // of √(2 / 0.01) ≈ 14.1, which puts them at ±1.41.
    const double scale = std::sqrt(dimension / variance);
    Normalization normalization{static_cast<float>(scale), {}};
    for (int axis = 0; axis < dimension; ++axis) normalization.offset[axis] = static_cast<float>(-scale * mean[axis]);
    return normalization;
}

/// Two equations for each correspondence, in the elements of the normalised 3 × 4 projection, row by row.
Matrix<float> linearSystem(Correspondences correspondences, const NormalizingTransforms& transforms) {
    Matrix<float> system(2 * static_cast<int>(correspondences.size()), kProjectionElements);
    int row = 0;
    for (const auto& [model, ray] : correspondences) {
        const Vector4D point(transforms.model.transformPoint(model), 1.0f);
        const Vector3D image = transforms.image * ray;
        // These are the first two components of image × (P point) = 0 with image.z taken as 1: y
        // P₃ - P₂ and P₁ - x P₃, each row of P applied to the point.
        for (int i = 0; i < 4; ++i) {
            system(row, 4 + i) = -point[i];
            system(row, 8 + i) = image.y * point[i];
            system(row + 1, i) = point[i];
            system(row + 1, 8 + i) = -image.x * point[i];
        }
        row += 2;
    }
    return system;
}

/// The projections that nearly solve the linear system, the best first, in the caller's coordinates.
std::vector<Matrix4x4> nullSpaceProjections(Correspondences correspondences, const NormalizingTransforms& transforms) {
    constexpr float kNullSingularValue = 0.5f;
    SVD svd(SVD::Type::JacobiRowCyclic);
    if (!svd.compute(linearSystem(correspondences, transforms))) return {};

    const Matrix4x4 toRays(transforms.image.inverse(), {});
    std::vector<Matrix4x4> projections;
    // Relies on descending singular values: the walk starts at the last column and stops at the
    // first value that is not small.
    for (int j = kProjectionElements - 1; j >= 0 && svd.singularValues()[j] < kNullSingularValue; --j) {
        Matrix4x4 normalized;
        for (int i = 0; i < kProjectionElements; ++i) normalized(i / 4, i % 4) = svd.matrixV()(i, j);
        // The system was solved for image · P · model⁻¹, so both transforms are undone here.
        projections.push_back(toRays * normalized * transforms.model);
    }
    return projections;
}

}  // namespace

std::optional<NormalizingTransforms> normalizePointCorrespondences(Correspondences correspondences) {
    const std::optional<Normalization> image = normalizationOf(correspondences, &PointCorrespondence::ray, 2);
    const std::optional<Normalization> model = normalizationOf(correspondences, &PointCorrespondence::model, 3);
    if (!image || !model) return std::nullopt;

    return NormalizingTransforms{
        Matrix3x3::fromColumns({image->scale, 0.0f, 0.0f}, {0.0f, image->scale, 0.0f}, {image->offset.xy(), 1.0f}),
        Matrix4x4(Matrix3x3::identity() * model->scale, model->offset)};
}

bool solvePoseNullSpace(Correspondences correspondences, Matrix4x4& pose) {
    if (correspondences.size() < 6) return correspondences.size() >= 3;
    const std::optional<NormalizingTransforms> transforms = normalizePointCorrespondences(correspondences);
    if (!transforms) return false;

    const std::vector<Matrix4x4> candidates = nullSpaceProjections(correspondences, *transforms);
    if (candidates.empty()) return false;
    std::vector<float> weights(candidates.size());
    // All the weight starts on the last candidate, the one with the largest of the small singular
    // values; four candidates start as 0, 0, 0, 4.
    weights.back() = static_cast<float>(candidates.size());

    const Matrix3x3 startRotation = Quaternion::fromApproximateRotation(pose.upper3x3()).toRotationMatrix();
    const std::optional<NullSpaceCombination> combination =
        refineNullSpaceCombination(candidates, weights, startRotation);
    if (!combination) return false;
    // The linear part has determinant 1 but is only nearly orthonormal, even when the result is
    // true.
    pose = combination->pose;
    return combination->isRigid;
}

}  // namespace kelm
