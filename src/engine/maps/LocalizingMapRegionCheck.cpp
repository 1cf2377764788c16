/*
 * Tests the matches of the best-voted view against a similarity in the image plane, which
 * `localize` does before any full pose is estimated. Votes choose the view, its matches become
 * pairs of rays, and the tracking transform is fitted to them. The fit then places the view's
 * outline in the current image, which yields the new search region and decides whether outliers
 * are deactivated.
 */
#include <algorithm>
#include <array>
#include <limits>
#include <map>
#include <optional>
#include <utility>

#include "engine/maps/LocalizingMap.h"
#include "engine/tracking/SearchRegion.h"
#include "pose/calculators/SimilarityTransformation.h"

namespace kelm {
namespace {

constexpr int kMinVotes = 6;
constexpr int kMinSimilarityInliers = 4;

/// The reference id with the most active matches (of equals, the lowest), if it names a view and has enough.
std::optional<int> bestVotedView(std::span<const MatchRecord> matches) {
    std::map<int, int> votes;
    for (const MatchRecord& record : matches) {
        if (record.isActive()) ++votes[record.referenceId];
    }

    // The map is ordered by id and `max_element` keeps the first of equals, so with seven votes
    // each for ids 2 and 4 the result is 2.
    const auto best =
        std::max_element(votes.begin(), votes.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
    // Matches with id -1 take part in the vote. If they are the most numerous, there is no result,
    // even if a view behind them has enough votes.
    if (best == votes.end() || best->second < kMinVotes || best->first == -1) return std::nullopt;
    return best->first;
}

/// Parallel lists: for each match, the rays of its two features.
struct RayPairs {
    std::vector<MatchRecord*> records;
    std::vector<PointCorrespondence> rays;
    std::vector<int32_t> weights;
};

RayPairs pairRays(std::span<MatchRecord> matches, int referenceId, const Frame& query) {
    RayPairs pairs;
    for (MatchRecord& record : matches) {
        if (!record.isActiveFor(referenceId)) continue;
        const FeaturePoint* from = record.referenceFeature();
        const FeaturePoint* to = record.queryFeature(query.features());
        // Skipping happens before anything is appended, which keeps the three lists at equal
        // length.
        if (!from || !to) continue;

        pairs.records.push_back(&record);
        pairs.rays.push_back(
            {record.frame->camera().pixelRay(from->position()), query.camera().pixelRay(to->position())});
        pairs.weights.push_back(record.weight);
    }
    return pairs;
}

/// The box around the view's outline under `transform`.
std::array<Vector2D, 2> boundingCorners(const Frame& view, const Matrix3x3& transform) {
    constexpr float kFar = std::numeric_limits<float>::infinity();
    // The corners start inside out, so that the first point replaces both. The points (1, 5) and
    // (3, 2) give (1, 2) and (3, 5).
    Vector2D least(kFar, kFar);
    Vector2D greatest(-kFar, -kFar);
    for (const Vector3D& ray : view.outline().points()) {
        const Vector2D point = (transform * ray).toVector2D();
        least = {std::min(least.x, point.x), std::min(least.y, point.y)};
        greatest = {std::max(greatest.x, point.x), std::max(greatest.y, point.y)};
    }
    return {least, greatest};
}

}  // namespace

int LocalizingMap::buildCorrespondences(ImageRegion& region, const Frame& frame) {
    SimilarityTransformation* transform = trackingTransform(region);
    // The exchange uses up the region's validity: a valid region skips the check once, and the
    // next call does the check again. Without a transform the flag is left as it is.
    if (!transform || std::exchange(region.valid, false)) return kNotChecked;

    const std::optional<int> viewId = bestVotedView(matches());
    if (!viewId) return 0;

    const RayPairs pairs = pairRays(matches(), *viewId, frame);
    std::vector<bool> isInlier;
    transform->setCorrespondences(&pairs.rays);
    const int inliers = transform->computePose(isInlier, pairs.weights, PoseSearchMethod::Automatic);
    // The transform was given the address of a local list, so it is cleared before the first
    // return that follows.
    transform->setCorrespondences(nullptr);
    if (inliers < kMinSimilarityInliers) return 0;

    // Without a record for this id, `frameById` gives the current frame, whose outline then makes
    // the box.
    if (const FramePtr view = frameById(*viewId)) {
        region.corners = boundingCorners(*view, transform->similarity());
        const Rect box = projectedCorners(region, frame.camera());
        region.valid = std::max(box.width(), box.height()) >= kMinSearchRegionSide;
    }
    // Without a valid region the outliers stay active, and `minInliers_` is compared with the
    // number of pairs. If it is 8, ten pairs with five inliers return 5 here, but 0 when the
    // region is valid.
    if (!region.valid) return std::ssize(pairs.rays) < minInliers_ ? 0 : inliers;
    if (inliers < minInliers_) return 0;

    // The flags follow the order of the pairs, not that of the match list, so they are applied
    // through `records`.
    for (size_t i = 0; i < pairs.records.size(); ++i) {
        if (!isInlier[i]) pairs.records[i]->deactivate();
    }
    return inliers;
}

}  // namespace kelm
