#include "pose/solvers/IterativePose.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <optional>

#include "core/Simd.h"
#include "pose/solvers/DampingSchedule.h"
#include "pose/solvers/PoseCosts.h"

namespace kelm {
namespace {

using Correspondences = std::span<const PointCorrespondence>;

/// The rotation increment, then the translation.
constexpr int kUnknowns = 6;
using Step = std::array<float, kUnknowns>;

constexpr float kSmallestPivot = 0.001f;

struct Objective {
    float (*cost)(Correspondences, const PoseParameters&);
    PointJacobian (*jacobian)(const PointCorrespondence&, const PoseParameters&);
};

constexpr Objective kImagePlane{imagePlaneCost, imagePlaneJacobian};
constexpr Objective kModelPlane{modelPlaneCost, modelPlaneJacobian};

/// The coefficients of one equation, followed by its right-hand side.
struct Row {
    simd::F32x4 head{};
    simd::F32x4 tail{};

    float operator[](int i) const { return i < 4 ? head[i] : tail[i - 4]; }
    Row operator+(const Row& other) const { return {head + other.head, tail + other.tail}; }
    Row operator*(float factor) const { return {head * factor, tail * factor}; }
};

/// JᵀJ δ = Jᵀr. A small or upside-down target takes thousands of solves, so the size is fixed and the loops unroll.
class NormalEquations {
public:
    void linearise(const Objective& objective, Correspondences correspondences, const PoseParameters& pose) {
        rows_ = {};
        for (const PointCorrespondence& correspondence : correspondences) {
            for (const LinearResidual& residual : objective.jacobian(correspondence, pose)) add(residual);
        }
    }

    /// δ with `damping` added to the diagonal; nothing when that leaves a pivot too small. The matrix is
    /// positive definite, so Gauss-Jordan elimination needs no pivoting.
    std::optional<Step> solve(float damping) const {
        std::array<Row, kUnknowns> rows = rows_;
#pragma GCC unroll 6
        for (int k = 0; k < kUnknowns; ++k) {
            const float pivot = rows[k][k] + damping;
            if (!(pivot > kSmallestPivot)) return std::nullopt;
            const Row pivotRow = rows[k] * (1.0f / pivot);
#pragma GCC unroll 6
            for (int i = 0; i < kUnknowns; ++i) rows[i] = i == k ? pivotRow : rows[i] + pivotRow * -rows[i][k];
        }

        Step step;
        for (int i = 0; i < kUnknowns; ++i) step[i] = rows[i][kUnknowns];
        return step;
    }

private:
    void add(const LinearResidual& residual) {
        const auto& [value, q, t] = residual;
        const Row row = {simd::F32x4{q.x, q.y, q.z, t.x}, simd::F32x4{t.y, t.z, value, 0.0f}};
#pragma GCC unroll 6
        for (int i = 0; i < kUnknowns; ++i) rows_[i] = rows_[i] + row * row[i];
    }

    std::array<Row, kUnknowns> rows_{};
};

PoseParameters descend(const PoseParameters& pose, const Step& step) {
    return {applyRotationIncrement({-step[0], -step[1], -step[2]}, pose.rotation),
            pose.translation - Vector3D(step[3], step[4], step[5])};
}

/// How many steps without progress end the descent.
int stagnationLimit(size_t count) {
    return count <= 15 ? 3 : count <= 31 ? 2 : 1;
}

/// Returns the cost that `pose` ends with.
float minimise(const Objective& objective, Correspondences correspondences, PoseParameters& pose) {
    const float negligibleGain = static_cast<float>(correspondences.size()) * 1e-6f;

    NormalEquations equations;
    bool isLinearised = false;
    Step step{};
    float cost = objective.cost(correspondences, pose);
    for (DampingSchedule schedule(stagnationLimit(correspondences.size())); !schedule.isFinished();) {
        // With too little damping to guarantee the pivots, the last step is repeated for as long as it lowers the cost.
        if (schedule.damping() > kSmallestPivot) {
            if (!isLinearised) equations.linearise(objective, correspondences, pose);
            isLinearised = true;
            step = equations.solve(schedule.damping()).value_or(step);
        }

        const PoseParameters trial = descend(pose, step);
        const float trialCost = objective.cost(correspondences, trial);
        if (trialCost < cost) {
            schedule.accept(1.0f - trialCost / cost >= negligibleGain);
            pose = trial;
            cost = trialCost;
            isLinearised = false;
        } else {
            schedule.reject(trialCost - cost);
        }
    }
    return cost;
}

}  // namespace

bool mostPointsNearCamera(Correspondences correspondences, const Matrix4x4& pose) {
    const auto isNear = [&pose](const PointCorrespondence& c) { return pose.transformPoint(c.model).z < kNearDepth; };
    return 2 * std::count_if(correspondences.begin(), correspondences.end(), isNear) > std::ssize(correspondences);
}

bool solvePoseIterative(Correspondences correspondences, Matrix4x4& pose) {
    constexpr float kMaxMeanCost = 0.001f;
    if (correspondences.size() < 3) return false;

    const Objective& objective = mostPointsNearCamera(correspondences, pose) ? kModelPlane : kImagePlane;
    PoseParameters parameters{pose.upper3x3(), pose.translation()};
    const float cost = minimise(objective, correspondences, parameters);
    pose = Matrix4x4(parameters.rotation, parameters.translation);
    return cost / static_cast<float>(correspondences.size()) < kMaxMeanCost && isFinite(pose);
}

}  // namespace kelm
