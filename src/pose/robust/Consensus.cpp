#include "pose/robust/Consensus.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>

namespace kelm {

Consensus measureConsensus(const RansacModel& model, int count) {
    const float threshold = model.threshold();
    Consensus consensus;
    for (int i = 0; i < count; ++i) consensus.add(model.residual(i), threshold);
    return consensus;
}

int markInliers(const RansacModel& model, int count, std::vector<bool>& inliers) {
    inliers.resize(count);
    for (int i = 0; i < count; ++i) inliers[i] = model.isInlier(i);
    return static_cast<int>(std::count(inliers.begin(), inliers.end(), true));
}

std::vector<int> refitSample(const std::vector<bool>& inliers) {
    constexpr int kWantedSize = 50;
    const auto inlierCount = static_cast<int>(std::count(inliers.begin(), inliers.end(), true));
    const auto isTaken = [inlierCount] {
        return inlierCount <= kWantedSize ||
               std::rand() < static_cast<int>(double{kWantedSize} * RAND_MAX / inlierCount);
    };

    std::vector<int> sample;
    sample.reserve(std::min(inlierCount, 2 * kWantedSize));
    for (size_t i = 0; i < inliers.size(); ++i) {
        if (inliers[i] && isTaken()) sample.push_back(static_cast<int>(i));
    }
    return sample;
}

}  // namespace kelm
