#include "pose/calculators/CameraPoseCalculator.h"

#include <algorithm>
#include <array>
#include <limits>
#include <numeric>
#include <optional>

#include "core/Text.h"
#include "pose/robust/Consensus.h"
#include "pose/robust/Sampling.h"
#include "pose/solvers/FourPointPlanarPose.h"
#include "pose/solvers/IterativePose.h"
#include "pose/solvers/ThreePointPose.h"

namespace kelm {
namespace {

constexpr size_t kFewestForDescent = 4;

}  // namespace

void CameraPoseCalculator::setPose(const Matrix4x4& pose) {
    defaultPose_ = pose;
    setCurrentPose(defaultPose_);
    saveBest();
}

int CameraPoseCalculator::computePose(std::vector<bool>& inliers, std::span<const int32_t> quality,
                                      PoseSearchMethod method) {
    clearCurrentPose();
    if (correspondences_ == nullptr) return 0;
    if (auxiliaryRecords_ != nullptr && auxiliaryRecords_->size() != correspondences_->size()) {
        auxiliaryRecords_ = nullptr;
    }
    const int count = correspondenceCount();
    if (count < sampleSize()) return 0;

    // By copy: an override may replace the prior while it still reads its argument.
    setPose(Matrix4x4(defaultPose_));
    if (!robustSearch(*this, count, quality, method) || markInliers(*this, count, inliers) < sampleSize()) return 0;

    const int inlierCount = refitOnInliers(inliers);
    return refine(inliers) && isFinite(getPose()) ? inlierCount : 0;
}

/// Keeps the search's pose and flags when the refit fails or explains fewer correspondences.
int CameraPoseCalculator::refitOnInliers(std::vector<bool>& inliers) {
    const int count = correspondenceCount();
    const Consensus searched = measureConsensus(*this, count);
    const std::vector<int> sample = refitSample(inliers);
    saveBest();

    std::optional<Consensus> refitted = refitFrom(defaultPose_, sample);
    if (descendsFromPrior() && sample.size() >= kFewestForDescent) {
        refitted = descendAgainIfCheaper(sample, searched, refitted);
    }

    if (!refitted || refitted->inliers < searched.inliers) {
        restoreBest();
        return searched.inliers;
    }
    return markInliers(*this, count, inliers);
}

/// A plane has two poses that look nearly alike, and descending from the prior ends in the minimum of the one closer to
/// it. For a target upside down or seen at a slant that is often the mirror image of the true pose, which costs far
/// more, or the descent strands. Either shows as a start that is cheaper than the refit, and the descent from the
/// cheapest of them finds the other minimum.
std::optional<Consensus> CameraPoseCalculator::descendAgainIfCheaper(std::span<const int> sample,
                                                                     const Consensus& searched,
                                                                     const std::optional<Consensus>& refitted) {
    // What another start has to save, as a share of an outlier's cost: more than a solution within the minimum of a
    // converged refit saves. At the threshold of 0.01 that codes are located with, it is about what rounding their
    // corners to the pixels of a 640-pixel frame costs, so that most refits are kept without trying a sample.
    constexpr float kLeastGain = 1e-4f;
    if (!refitted || refitted->inliers < searched.inliers || refitted->cost > searched.cost) {
        return refitFrom(cheaperSolution(sample, searched.cost).value_or(bestPose_), sample);
    }

    const Matrix4x4 refit = getPose();
    const std::optional<Matrix4x4> start = cheaperSolution(sample, refitted->cost - kLeastGain * threshold());
    const std::optional<Consensus> again = start ? refitFrom(*start, sample) : std::nullopt;
    if (again && again->inliers >= refitted->inliers && again->cost < refitted->cost) return again;
    setCurrentPose(refit);
    return refitted;
}

/// The cheapest start on `indices` that costs less than `costToBeat`: of the solutions of their samples, when they are
/// few enough to try them all. The sampling searches, which larger sets come from, already keep the cheapest pose they
/// saw. Four coplanar points, the corners of a code among them, have the starts of both their minima in closed form:
/// as good as the best of their samples, for a tenth of the work.
std::optional<Matrix4x4> CameraPoseCalculator::cheaperSolution(std::span<const int> indices, float costToBeat) {
    constexpr size_t kMostForEverySample = 9;
    if (indices.size() > kMostForEverySample || !(costToBeat > 0.0f)) return std::nullopt;

    const int count = correspondenceCount();
    std::optional<Matrix4x4> cheapest;
    const auto keepIfCheaper = [&] {
        if (const float cost = measureConsensus(*this, count).cost; cost < costToBeat) {
            costToBeat = cost;
            cheapest = getPose();
        }
    };

    if (indices.size() == 4) {
        const std::array<PointCorrespondence, 4> corners = {correspondence(indices[0]), correspondence(indices[1]),
                                                            correspondence(indices[2]), correspondence(indices[3])};
        PoseSolutions starts;
        if (const int startCount = solvePlanarPoseFourPoints(corners, starts); startCount > 0) {
            for (const Matrix4x4& start : std::span(starts).first(startCount)) {
                setCurrentPose(start);
                keepIfCheaper();
            }
            return cheapest;
        }
    }

    std::array<int, kMaxSampleSize> positionStorage{};
    std::array<int, kMaxSampleSize> sampleStorage{};
    const std::span<int> positions = std::span(positionStorage).first(sampleSize());
    const std::span<int> sample = std::span(sampleStorage).first(sampleSize());
    std::iota(positions.begin(), positions.end(), 0);
    do {
        std::transform(positions.begin(), positions.end(), sample.begin(), [&](int at) { return indices[at]; });
        if (!fit(sample)) continue;
        do keepIfCheaper();
        while (nextSolution());
    } while (nextSubset(positions, static_cast<int>(indices.size())));
    return cheapest;
}

/// Fits with `start` in place of the prior, which may be `start` itself, and measures the result on every
/// correspondence.
std::optional<Consensus> CameraPoseCalculator::refitFrom(const Matrix4x4& start, std::span<const int> indices) {
    const Matrix4x4 prior = defaultPose_;
    defaultPose_ = start;
    const bool isFitted = fit(indices);
    defaultPose_ = prior;
    if (!isFitted) return std::nullopt;
    return measureConsensus(*this, correspondenceCount());
}

bool CameraPoseCalculator::refine(const std::vector<bool>& /*inliers*/) {
    constexpr float kMinDeterminant = 0.999f;
    return getPose().upper3x3().determinant() >= kMinDeterminant;
}

float CameraPoseCalculator::reprojectionError2(const PointCorrespondence& correspondence) const {
    constexpr float kMinRayDepth = 1e-6f;
    const auto& [model, ray] = correspondence;
    const Vector3D point = getPose().transformPoint(model);
    if (point.z >= kNearDepth) return (point.toVector2D() - ray.xy()).squaredLength();

    const Vector3D centre = -modelTranslation_;
    const Vector3D direction = modelRotation_ * ray;
    const float rayDepth = (model.z - centre.z) / direction.z;
    if (rayDepth < kMinRayDepth) return std::numeric_limits<float>::max();
    return (centre.xy() + rayDepth * direction.xy() - model.xy()).squaredLength();
}

std::string CameraPoseCalculator::describe() const {
    return "CameraPoseCalculator, maxReprojectionError2 = " + floatText(maxReprojectionError2_) +
           ", maxTranslation2 = " + floatText(maxTranslation2_) + ", maxTrials = " + std::to_string(getMaxTrials());
}

bool CameraPoseCalculator::fit(std::span<const int> indices) {
    solutions_[0] = defaultPose_;
    const int solutionCount = solve(indices);
    if (solutionCount == 0) {
        clearCurrentPose();
        return false;
    }
    // `nextSolution` walks down from here, so with reference directions only the first solution is looked at.
    selectSlot(useReferenceDirections_ ? 0 : solutionCount - 1);
    return true;
}

/// Returns the number of solutions. The solvers find the prior in the first slot.
int CameraPoseCalculator::solve(std::span<const int> indices) {
    if (indices.size() >= kFewestForDescent) {
        sample_.clear();
        for (const int index : indices) sample_.push_back(correspondence(index));
        return solvePoseIterative(sample_, solutions_[0]) ? 1 : 0;
    }
    if (indices.size() < 2) return 0;

    const PointCorrespondence& c0 = correspondence(indices[0]);
    const PointCorrespondence& c1 = correspondence(indices[1]);
    if (indices.size() == 2) return solvePoseTwoPoints(c0, c1, referenceDirections_, solutions_[0]) ? 1 : 0;
    return solvePoseThreePoints(c0, c1, correspondence(indices[2]), solutions_, maxTranslation2_);
}

bool CameraPoseCalculator::nextSolution() {
    selectSlot(currentSlot_ > 0 ? currentSlot_ - 1 : kNoSlot);
    return hasCurrentPose();
}

void CameraPoseCalculator::saveBest() {
    if (hasCurrentPose()) bestPose_ = getPose();
}

void CameraPoseCalculator::restoreBest() {
    const int slot = hasCurrentPose() ? currentSlot_ : 0;
    solutions_[slot] = bestPose_;
    selectSlot(slot);
}

void CameraPoseCalculator::setCurrentPose(const Matrix4x4& pose) {
    solutions_[0] = pose;
    selectSlot(0);
}

void CameraPoseCalculator::selectSlot(int slot) {
    currentSlot_ = slot;
    modelRotation_ = getPose().upper3x3().transpose();
    modelTranslation_ = modelRotation_ * getPose().translation();
}

}  // namespace kelm
