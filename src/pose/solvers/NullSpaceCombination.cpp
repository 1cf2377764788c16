/*
 * Finds weights for a set of candidate projections so that their weighted sum is a rigid pose. Two
 * least-squares goals share one damped Gauss-Newton loop through templates: each goal supplies a 3
 * × 3 residual and its derivative along a block, and the loop updates the caller's weights in
 * place. The match with a given rotation comes first and its result is the starting point for
 * orthonormality, so the order of the two calls can decide which solution is reached. The weighted
 * sum is then rescaled to determinant 1.
 */
#include "pose/solvers/NullSpaceCombination.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <vector>

#include "math/MatrixOperations.h"
#include "math/decomposition/LU.h"
#include "pose/solvers/DampingSchedule.h"

namespace kelm {
namespace {

constexpr int kResidualCount = Matrix3x3::kElementCount;

/// M = `rotation`.
struct MatchRotation {
    Matrix3x3 rotation;

    Matrix3x3 residual(const Matrix3x3& m) const { return m - rotation; }
    // The residual is linear in the weights, so its Jacobian does not change between steps.
    static Matrix3x3 derivative(const Matrix3x3& /*m*/, const Matrix3x3& block) { return block; }
};

/// MᵀM = I.
struct BeOrthonormal {
    static Matrix3x3 residual(const Matrix3x3& m) { return m.transpose() * m - Matrix3x3::identity(); }
    static Matrix3x3 derivative(const Matrix3x3& m, const Matrix3x3& block) {
        return block.transpose() * m + m.transpose() * block;
    }
};

VectorView<float> asVector(const Matrix3x3& m) {
    return {m.elements().data(), kResidualCount};
}

/// The weights one damped Gauss-Newton step further; nothing when the system is singular.
template <typename Goal>
std::optional<std::vector<float>> dampedStep(const Goal& goal, std::span<const Matrix3x3> blocks,
                                             std::span<const float> weights, float damping) {
    const auto count = static_cast<int>(weights.size());
    const Matrix3x3 m = combineMatrices3x3(weights, blocks);
    Matrix<float> jacobian(kResidualCount, count);
    // The view points into a temporary matrix, which lives until the end of this statement, so the
    // column has to be copied here.
    for (int k = 0; k < count; ++k) jacobian.column(k).copyFrom(asVector(goal.derivative(m, blocks[k])));

    Matrix<float> normal = gramMatrix(jacobian);
    // The Jacobian has nine rows, so with ten or more candidates the normal matrix is singular
    // without damping.
    for (int k = 0; k < count; ++k) normal(k, k) += damping;
    LUP lup;
    Vector<float> step;
    if (!lup.decompose(normal) || !lup.solve(jacobian.transposed() * asVector(goal.residual(m)), step)) {
        return std::nullopt;
    }

    std::vector<float> stepped(weights.begin(), weights.end());
    for (int k = 0; k < count; ++k) stepped[k] -= step[k];
    return stepped;
}

/// Returns the sum of the squared residuals that `weights` end with.
template <typename Goal>
float minimise(const Goal& goal, std::span<const Matrix3x3> blocks, std::span<float> weights) {
    constexpr float kNegligibleGain = 0.001f;
    constexpr int kStagnationLimit = 2;
    const auto costOf = [&](std::span<const float> trial) {
        return goal.residual(combineMatrices3x3(trial, blocks)).squaredNorm();
    };

    float cost = costOf(weights);
    for (DampingSchedule schedule(kStagnationLimit); !schedule.isFinished();) {
        const std::optional<std::vector<float>> trial = dampedStep(goal, blocks, weights, schedule.damping());
        const float trialCost = trial ? costOf(*trial) : std::numeric_limits<float>::infinity();
        // False for a NaN cost as well, so `weights` only take values that lower the cost. A
        // failed solve arrives here as infinity and is rejected.
        if (trialCost < cost) {
            std::copy(trial->begin(), trial->end(), weights.begin());
            if (1.0f - trialCost / cost < kNegligibleGain) return trialCost;
            cost = trialCost;
            schedule.accept();
        } else {
            schedule.reject(trialCost - cost);
        }
    }
    return cost;
}

}  // namespace

Matrix3x3 combineMatrices3x3(std::span<const float> weights, std::span<const Matrix3x3> blocks) {
    Matrix3x3 sum = Matrix3x3::zero();
    for (size_t k = 0; k < weights.size(); ++k) sum += weights[k] * blocks[k];
    return sum;
}

std::optional<NullSpaceCombination> refineNullSpaceCombination(std::span<const Matrix4x4> candidates,
                                                               std::span<float> weights, const Matrix3x3& rotation) {
    constexpr float kMaxRigidCost = 0.05f;
    if (candidates.empty() || weights.size() != candidates.size()) return std::nullopt;

    std::vector<Matrix3x3> blocks;
    for (const Matrix4x4& candidate : candidates) blocks.push_back(candidate.upper3x3());
    minimise(MatchRotation{rotation}, blocks, weights);
    const float cost = minimise(BeOrthonormal{}, blocks, weights);

    const float determinant = combineMatrices3x3(weights, blocks).determinant();
    // det(s M) = s³ det(M), so a determinant of -8 gives s = -0.5 and (-0.5)³ · -8 = 1. A
    // determinant of zero gives an infinite scale, which the isFinite check below turns into an
    // empty result, after `weights` have already been overwritten.
    const float scale = std::copysign(std::pow(std::abs(determinant), -1.0f / 3.0f), determinant);
    Matrix4x4 pose = Matrix4x4::zero();
    for (size_t k = 0; k < weights.size(); ++k) {
        weights[k] *= scale;
        pose += weights[k] * candidates[k];
    }
    pose.setRow(3, {0.0f, 0.0f, 0.0f, 1.0f});
    if (!isFinite(pose)) return std::nullopt;
    return NullSpaceCombination{pose, cost < kMaxRigidCost};
}

}  // namespace kelm
