/*
 * Estimates the motion that matched features share by voting. Matches become differences of camera
 * rays, and a histogram over directions finds the fullest sector. From there,
 * `dominantMotionDirection` returns to the full list to average unit directions around that
 * sector, whereas `refineMotionOffset` narrows the sector's own displacements by length and
 * averages what is left. The histogram step shrinks its list in place, so each later step sees
 * only what the earlier ones kept.
 */
#include "pose/views/MotionDirection.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "core/Saturate.h"
#include "features/Frame.h"
#include "math/Scalar.h"
#include "math/geometry/Angles.h"

namespace kelm {
namespace {

constexpr int kDirectionBins = 60;
constexpr int kLengthBins = 10;
constexpr float kNegligible = 0.001f;
constexpr float kNegligibleSquare = 1e-6f;

/// Leaves out the matches that lack a feature, and displacements that are not finite.
std::vector<Vector3D> displacementsOf(const Frame& frame, std::span<const MatchRecord> matches,
                                      const Vector3D& offset) {
    const Camera& camera = frame.camera();
    std::vector<Vector3D> displacements;
    for (const MatchRecord& match : matches) {
        const FeaturePoint* reference = match.isActive() ? match.referenceFeature() : nullptr;
        const FeaturePoint* query = match.queryFeature(frame.features());
        if (reference == nullptr || query == nullptr) continue;
        // The offset is added to the query's ray, so a match that the offset explains fully leaves
        // a displacement of zero.
        const Vector3D d = camera.pixelRay(reference->position()) - (camera.pixelRay(query->position()) + offset);
        if (isFinite(d)) displacements.push_back(d);
    }
    return displacements;
}

/// The bins run from -y through +x, and the first and the last do not count as neighbours.
int directionBin(const Vector3D& d) {
    // Counts half turns from +x. Near the vertical the sign of y decides alone; elsewhere the
    // arctangent cannot tell left from right, so a whole half turn is added for negative x. Thus
    // -y falls into bin 0, +x into 15, +y into 30 and -x into 45.
    float halfTurns = d.y < 0.0f ? -0.5f : 0.5f;
    if (std::abs(d.x) >= kNegligible) halfTurns = std::atan(d.y / d.x) / kPi + (d.x <= 0.0f ? 1.0f : 0.0f);
    // Directions just left of -y approach 1.5 half turns, which can round up to bin 60; the clamp
    // holds them in 59.
    return std::clamp(static_cast<int>((halfTurns * 0.5f + 0.25f) * kDirectionBins), 0, kDirectionBins - 1);
}

/// Keeps the displacements of the first fullest bin, and returns that bin.
template <int BinCount, typename BinOf>
int keepFullestBin(std::vector<Vector3D>& displacements, BinOf binOf) {
    std::array<int32_t, BinCount> counts{};
    for (const Vector3D& d : displacements) ++counts[binOf(d)];
    const int peak = core::argMaxInt(counts);
    // `binOf` runs a second time here, so it must give the same bin as in the count and not depend
    // on the list being erased from.
    std::erase_if(displacements, [&](const Vector3D& d) { return binOf(d) != peak; });
    return peak;
}

/// Zero for none.
Vector3D meanOf(std::span<const Vector3D> displacements) {
    Vector3D sum;
    for (const Vector3D& d : displacements) sum += d;
    return displacements.empty() ? sum : sum / static_cast<float>(displacements.size());
}

}  // namespace

Vector3D dominantMotionDirection(const Frame& frame, std::span<const MatchRecord> matches) {
    constexpr float kMaxLengthRatio = 3.0f;
    const std::vector<Vector3D> displacements = displacementsOf(frame, matches, {});
    // A copy, because the loop below also needs the displacements of the neighbouring sectors.
    std::vector<Vector3D> commonest = displacements;
    const int peak = keepFullestBin<kDirectionBins>(commonest, directionBin);
    const float typicalLength = meanOf(commonest).length();

    Vector3D directions;
    float longest = 0.0f;
    for (const Vector3D& d : displacements) {
        const float length = d.length();
        // A typical length of 3 admits lengths from 1 to 9.
        const bool isTypical = length <= kMaxLengthRatio * typicalLength && kMaxLengthRatio * length >= typicalLength;
        if (!isTypical || std::abs(directionBin(d) - peak) > 1 || length <= kNegligible) continue;
        // Unit vectors give each displacement the same weight, whatever its length.
        directions += d / length;
        longest = std::max(longest, length);
    }
    return directions.squaredLength() > kNegligibleSquare ? longest * directions.normalized() : directions;
}

Vector3D refineMotionOffset(const Frame& frame, std::span<const MatchRecord> matches, const Vector3D& offset) {
    std::vector<Vector3D> displacements = displacementsOf(frame, matches, offset);
    keepFullestBin<kDirectionBins>(displacements, directionBin);

    float shortest2 = 10000.0f;
    float longest2 = 0.0f;
    for (const Vector3D& d : displacements) {
        shortest2 = std::min(shortest2, d.squaredLength());
        longest2 = std::max(longest2, d.squaredLength());
    }
    // These have already entered the range above, so a displacement near zero can still stretch
    // the length bins although it has no vote.
    std::erase_if(displacements, [](const Vector3D& d) { return d.squaredLength() <= kNegligibleSquare; });

    // The first bin takes two tenths of the range, and the last only its upper end. Equal lengths give NaN, so bin 0.
    keepFullestBin<kLengthBins>(displacements, [&](const Vector3D& d) {
        // Bins divide the squared length. With squares from 1 to 5, a square of 1.6 gives tenth 1
        // and bin 0, 3 gives tenth 5 and bin 4, and 5 gives tenth 10 and bin 9.
        const int tenths = saturateCast<int>((d.squaredLength() - shortest2) * kLengthBins / (longest2 - shortest2));
        return std::clamp(tenths - 1, 0, kLengthBins - 1);
    });
    // With no displacement left the mean is zero, and the offset comes back unchanged.
    return offset + meanOf(displacements);
}

}  // namespace kelm
