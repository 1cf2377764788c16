/*
 * Refines a pose by iteratively reweighted least squares. Each iteration reprojects all
 * observations with the current pose, derives a cut-off from the spread of their squared
 * residuals, and builds fresh normal equations from those below it. The solved motion is then
 * composed onto the pose, which the next iteration starts from. Residuals that are not finite are
 * carried as infinity, so they sort last and can never become inliers.
 */
#include "pose/solvers/RobustPoseRefinement.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <optional>
#include <vector>

#include "math/decomposition/Cholesky.h"
#include "math/geometry/Pose.h"

namespace kelm {
namespace {

constexpr float kInfinity = std::numeric_limits<float>::infinity();

struct Reprojection {
    Vector2D point;
    float inverseDepth;
    Vector2D residual;
    /// Never NaN.
    float residual2;
};

Reprojection reproject(const PoseObservation& observation, const Pose& pose) {
    const Vector3D inCamera = pose.transformPoint(observation.model);
    const float inverseDepth = 1.0f / inCamera.z;
    const Vector2D point = inCamera.xy() * inverseDepth;
    const Vector2D residual = (observation.image - point) * observation.scale;
    // A point at depth 0 gives an infinite or NaN residual. Mapping that to infinity matters
    // because NaN would break the ordering that `std::nth_element` relies on.
    return {point, inverseDepth, residual, isFinite(residual) ? residual.squaredLength() : kInfinity};
}

// Reorders the values and needs at least one. Of an even number it takes the upper middle: index 2
// of four, so 3 for {1, 2, 3, 4}.
float upperMedian(std::span<float> values) {
    const auto middle = values.begin() + std::ssize(values) / 2;
    std::nth_element(values.begin(), middle, values.end());
    return *middle;
}

/// Overwrites the squared residuals.
float tukeyCutoff2(std::span<float> residuals2) {
    constexpr float kDeviationsPerSigma = 1.4826f;
    constexpr float kSigmasToCutoff = 4.6851f;
    const float median = upperMedian(residuals2);
    // When the median is itself infinite, ∞ - ∞ would be NaN, hence the special case. The cut-off
    // then becomes infinite, and every finite residual is an inlier of full weight.
    for (float& value : residuals2) value = value == kInfinity ? kInfinity : std::abs(value - median);

    // The squared result is about 10 times the median deviation: 0.0004 gives 4.6851 · 0.02 /
    // 1.4826 ≈ 0.0632, and 0.0040 squared.
    const float cutoff = kSigmasToCutoff * (std::sqrt(upperMedian(residuals2)) / kDeviationsPerSigma);
    return cutoff * cutoff;
}

/// H ξ = b for a twist ξ in camera coordinates: its linear part, then its angular one.
class NormalEquations {
public:
    // Damping on the diagonal holds back steps in directions that the observations hardly
    // determine.
    explicit NormalEquations(float damping) { h_.diagonal().fill(damping); }

    void add(const Reprojection& reprojection, float weight) {
        const auto [x, y] = reprojection.point;
        const float iz = reprojection.inverseDepth;
        // The rows are the derivatives of x / z and y / z when the camera-space point X moves by v
        // + ω × X. The residual is observed minus projected, so b adds Jᵀ r with a plus sign.
        addRow({iz, 0.0f, -x * iz, -x * y, 1.0f + x * x, -y}, reprojection.residual.x, weight);
        addRow({0.0f, iz, -y * iz, -(1.0f + y * y), x * y, x}, reprojection.residual.y, weight);
    }

    /// The motion exp ξ.
    [[nodiscard]] std::optional<Pose> solve() const {
        Cholesky cholesky(Cholesky::Algorithm::ColumnByColumn);
        Vector<float> twist(kUnknowns);
        if (!cholesky.decompose(h_) || !cholesky.solve(b_, twist)) return std::nullopt;

        Pose motion;
        motion.setExponential({twist[0], twist[1], twist[2]}, {twist[3], twist[4], twist[5]});
        if (!isFinite(motion.toMatrix4x4())) return std::nullopt;
        return motion;
    }

private:
    static constexpr int kUnknowns = 6;

    /// Fills only the lower triangle of H, which is all that the decomposition reads.
    void addRow(const std::array<float, kUnknowns>& jacobian, float residual, float weight) {
        for (int r = 0; r < kUnknowns; ++r) {
            for (int c = 0; c <= r; ++c) h_.unchecked(r, c) += weight * jacobian[r] * jacobian[c];
            b_[r] += weight * jacobian[r] * residual;
        }
    }

    Matrix<float> h_{kUnknowns, kUnknowns};
    Vector<float> b_ = Vector<float>(kUnknowns);
};

/// Flags the observations and adds the inliers to the equations.
RobustRefinement weighObservations(std::span<PoseObservation> observations, std::span<const Reprojection> reprojections,
                                   float cutoff2, NormalEquations& equations) {
    int inlierCount = 0;
    float sum = 0.0f;
    for (size_t i = 0; i < observations.size(); ++i) {
        const float residual2 = reprojections[i].residual2;
        // The strict comparison also guards the division below: a residual of 0 or more can only
        // be less than a positive cut-off.
        observations[i].isInlier = residual2 < cutoff2;
        if (!observations[i].isInlier) continue;

        // Squared again in the next line, this gives Tukey's weight: 1 for no residual, 0.25 at
        // half the squared cut-off, and towards 0 at the cut-off, so that observations fade out
        // instead of dropping abruptly.
        const float closeness = 1.0f - residual2 / cutoff2;
        equations.add(reprojections[i], closeness * closeness);
        ++inlierCount;
        sum += residual2;
    }
    // The mean is unweighted. The lower bound of 1 on the divisor yields 0 instead of NaN when
    // there are no inliers.
    return {inlierCount, std::sqrt(sum / static_cast<float>(std::max(inlierCount, 1)))};
}

}  // namespace

RobustRefinement refinePoseRobust(std::span<PoseObservation> observations, Matrix4x4& pose, int iterations,
                                  float minThreshold2) {
    constexpr int kMinInliers = 8;
    constexpr float kDampingFactor = 100.0f;
    if (observations.empty()) return {};

    RobustRefinement result{.inlierCount = static_cast<int>(observations.size())};
    Pose current(pose);
    std::vector<Reprojection> reprojections(observations.size());
    std::vector<float> residuals2(observations.size());
    for (int iteration = 0; iteration < iterations; ++iteration) {
        for (size_t i = 0; i < observations.size(); ++i) {
            reprojections[i] = reproject(observations[i], current);
            residuals2[i] = reprojections[i].residual2;
        }
        // When the squared residuals are almost equal, their deviation nears 0 and the cut-off
        // alone would reject nearly everything; the minimum prevents that.
        const float cutoff2 = std::max(tukeyCutoff2(residuals2), minThreshold2);
        NormalEquations equations(kDampingFactor * minThreshold2);
        const RobustRefinement support = weighObservations(observations, reprojections, cutoff2, equations);

        const std::optional<Pose> motion = support.inlierCount >= kMinInliers ? equations.solve() : std::nullopt;
        if (!motion) {
            // Only the count is reset. `rms` stays that of the last step taken, while the inlier
            // flags are already those of this failed iteration.
            result.inlierCount = 0;
            break;
        }
        // The twist is in camera coordinates, so the motion acts after the current pose; the other
        // order would apply it in model space.
        current = motion->compose(current);
        result = support;
    }
    pose = current.toMatrix4x4();
    return result;
}

}  // namespace kelm
