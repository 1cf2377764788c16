#include "pose/solvers/IterativePose.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>

#include "math/decomposition/LU.h"
#include "pose/solvers/PoseCosts.h"

namespace kelm {
namespace {

using Correspondences = std::span<const PointCorrespondence>;

/// The rotation increment, then the translation.
constexpr int kUnknowns = 6;
using Step = std::array<float, kUnknowns>;

struct Objective {
    float (*cost)(Correspondences, const PoseParameters&);
    PointJacobian (*jacobian)(const PointCorrespondence&, const PoseParameters&);
};

constexpr Objective kImagePlane{imagePlaneCost, imagePlaneJacobian};
constexpr Objective kModelPlane{modelPlaneCost, modelPlaneJacobian};

/// JᵀJ δ = Jᵀr.
class NormalEquations {
public:
    void linearise(const Objective& objective, Correspondences correspondences, const PoseParameters& pose) {
        matrix_ = {};
        gradient_ = {};
        for (const PointCorrespondence& correspondence : correspondences) {
            for (const LinearResidual& residual : objective.jacobian(correspondence, pose)) add(residual);
        }
    }

    /// Solves with `damping` added to the diagonal. A singular system leaves `step` as it is.
    void solve(float damping, Step& step) {
        auto damped = matrix_;
        for (int i = 0; i < kUnknowns; ++i) damped[i * kUnknowns + i] += damping;
        Vector<float> x = Vector<float>::view(step.data(), kUnknowns);
        (void)(lup_.decompose({damped.data(), kUnknowns, kUnknowns}) && lup_.solve({gradient_.data(), kUnknowns}, x));
    }

private:
    void add(const LinearResidual& residual) {
        const auto& [value, q, t] = residual;
        const Step row = {q.x, q.y, q.z, t.x, t.y, t.z};
        for (int i = 0; i < kUnknowns; ++i) {
            for (int j = 0; j < kUnknowns; ++j) matrix_[i * kUnknowns + j] += row[i] * row[j];
            gradient_[i] += row[i] * value;
        }
    }

    std::array<float, kUnknowns * kUnknowns> matrix_{};
    Step gradient_{};
    LUP lup_;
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
    // At this damping and below nothing is solved: the last step is repeated for as long as it lowers the cost.
    constexpr float kCoastingDamping = 0.001f;
    constexpr float kUnchangedCost = 1e-30f;
    const float negligibleGain = static_cast<float>(correspondences.size()) * 1e-6f;

    NormalEquations equations;
    bool isLinearised = false;
    Step step{};
    float damping = 0.01f;
    float cost = objective.cost(correspondences, pose);
    for (int stagnation = 0; stagnation < stagnationLimit(correspondences.size());) {
        if (damping > kCoastingDamping) {
            if (!isLinearised) equations.linearise(objective, correspondences, pose);
            isLinearised = true;
            equations.solve(damping, step);
        }

        const PoseParameters trial = descend(pose, step);
        const float trialCost = objective.cost(correspondences, trial);
        if (trialCost < cost) {
            if (1.0f - trialCost / cost < negligibleGain) ++stagnation;
            pose = trial;
            cost = trialCost;
            isLinearised = false;
            damping *= 0.1f;
        } else {
            stagnation = std::abs(trialCost - cost) < kUnchangedCost ? stagnation + 1 : 0;
            // Running out of the range of a float, either way, is what ends a descent that never stagnates.
            if (damping <= 0.0f || std::isinf(damping)) break;
            damping *= 10.0f;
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
