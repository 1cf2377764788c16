#include "features/matching/RotationConsensus.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

namespace kelm {
namespace {

constexpr int kAgreement = kAngleUnitsPerTurn / 24;

/// What one match says about the motion of its object.
struct Motion {
    int rotation;
    float scale;
    Point2D query;
    Point2D reference;
};

/// Sorts values by their angle in [0, one turn), and repeats the first of them a turn later, so that a window of
/// `kAgreement` that starts at any of the given ones finds all its members after it.
template <typename T, typename AngleOf>
void unrollCircle(std::vector<T>& values, AngleOf angleOf) {
    std::sort(values.begin(), values.end(), [&](const T& a, const T& b) { return angleOf(a) < angleOf(b); });
    const size_t count = values.size();
    for (size_t i = 0; i < count && angleOf(values[i]) < kAgreement; ++i) {
        values.push_back(values[i]);
        angleOf(values.back()) += kAngleUnitsPerTurn;
    }
}

bool withinFactor(float a, float b, float factor) {
    return std::max(a, b) < factor * std::min(a, b);
}

/// The angle that takes the direction of `from` to that of `to`; neither is zero.
int signedAngle(Point2D from, Point2D to) {
    const auto lengthSquared = [](Point2D p) { return static_cast<double>(squaredDistance(p, {})); };
    const double cosine =
        static_cast<double>(dotOfSegments({}, from, {}, to)) / std::sqrt(lengthSquared(from) * lengthSquared(to));
    const int angle = static_cast<int>(std::acos(std::clamp(cosine, -1.0, 1.0)) * kAngleUnitsPerRadian);
    return crossOfSegments({}, from, {}, to) < 0 ? -angle : angle;
}

std::optional<int> proposalOf(const Motion& a, const Motion& b) {
    constexpr float kScaleFactor = 1.2f;
    constexpr float kStretchFactor = 3.0f;

    const Point2D inQuery = a.query - b.query;
    const Point2D inReference = a.reference - b.reference;
    if (inQuery == Point2D() || inReference == Point2D() || !withinFactor(a.scale, b.scale, kScaleFactor)) return {};

    // The squared ratio of the lengths, against the plain ratios of the scales: hence the wide factor.
    const float stretch =
        static_cast<float>(squaredDistance(inQuery, {})) / static_cast<float>(squaredDistance(inReference, {}));
    if (!withinFactor(a.scale, stretch, kStretchFactor) || !withinFactor(b.scale, stretch, kStretchFactor)) return {};

    const int angle = signedAngle(inReference, inQuery);
    if (circularDistance(angle - a.rotation) + circularDistance(angle - b.rotation) >= kAgreement) return {};
    return wrapToTurn(angle);
}

std::vector<int> proposalsOf(std::vector<Motion> motions) {
    const size_t count = motions.size();
    unrollCircle(
        motions, [](auto& motion) -> auto& { return motion.rotation; });

    std::vector<int> proposals;
    for (size_t i = 0; i < count; ++i) {
        for (size_t j = i + 1; j < motions.size() && motions[j].rotation < motions[i].rotation + kAgreement; ++j) {
            if (const std::optional<int> angle = proposalOf(motions[i], motions[j])) proposals.push_back(*angle);
        }
    }
    return proposals;
}

int middleOfDensestWindow(std::vector<int> angles) {
    const size_t count = angles.size();
    unrollCircle(
        angles, [](auto& angle) -> auto& { return angle; });

    int middle = 0;
    size_t most = 1;
    for (size_t first = 0, end = 0; first < count; ++first) {
        while (end < angles.size() && angles[end] < angles[first] + kAgreement) ++end;
        if (end - first <= most) continue;
        most = end - first;
        middle = (angles[first] + angles[end - 1]) / 2;
    }
    return middle;
}

}  // namespace

int consensusRotation(std::span<const FeatureMatch> matches) {
    constexpr int kLeastRotation = 2;

    std::vector<Motion> motions;
    bool anyTurned = false;
    for (const FeatureMatch& match : matches) {
        if (!match.record->isActive()) continue;
        const float scale = scaleOfCode(match.query->scaleCode) / scaleOfCode(match.reference->scaleCode);
        motions.push_back({match.rotation(), scale, match.query->position(), match.reference->position()});
        anyTurned |= circularDistance(match.rotation()) >= kLeastRotation;
    }
    return anyTurned ? middleOfDensestWindow(proposalsOf(std::move(motions))) : 0;
}

}  // namespace kelm
