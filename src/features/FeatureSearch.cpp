/*
 * Searches a list of features around a pixel, either by scanning it whole or through a grid of
 * cells as wide as the search radius. The grid sorts the caller's features in place and records
 * where each cell starts, so that the cells around a query become three runs of that list. Both
 * searches use the same distance loops; the grid just hands them less to look at.
 */
#include "features/FeatureSearch.h"

#include <algorithm>
#include <numeric>
#include <tuple>

namespace kelm {
namespace {

// The index of the last pixel's cell, plus one to make it a count, plus two for the border: a side
// of 640 in cells of 32 gives 19 + 3 = 22.
size_t cellsWithBorder(int side, int cellSize) {
    return static_cast<size_t>((side - 1) / cellSize) + 3;
}

}  // namespace

NearestFeature BruteForceFeatureSearch::nearest(Point2D point) const {
    NearestFeature best{.distanceSquared = radiusSquared()};
    improveNearest(features_, point, best);
    return best;
}

int BruteForceFeatureSearch::countWithin(Point2D point) const {
    return countIn(features_, point);
}

void BruteForceFeatureSearch::improveNearest(std::span<const FeaturePoint> run, Point2D point,
                                             NearestFeature& best) const {
    for (const FeaturePoint& feature : run) {
        const int64_t distance = squaredDistance(feature.position(), point);
        // The index counts from the start of the whole list, not of `run`, so it means the same
        // whichever column it comes from.
        if (distance < best.distanceSquared) best = {static_cast<int>(&feature - features_.data()), distance};
    }
}

int BruteForceFeatureSearch::countIn(std::span<const FeaturePoint> run, Point2D point) const {
    int count = 0;
    for (const FeaturePoint& feature : run) count += squaredDistance(feature.position(), point) < radiusSquared();
    return count;
}

FeatureGridIndex::FeatureGridIndex(std::span<FeaturePoint> features, Size imageSize, int radius)
    : BruteForceFeatureSearch(features, radius), imageSize_(imageSize) {
    if (imageSize.width < 1 || imageSize.height < 1 || radius < 1) return;

    const auto key = [&](const FeaturePoint& feature) {
        const Point2D point = clamped(feature.position());
        return std::tuple(point.x / radius, point.y, point.x);
    };
    // Within a cell column, order by y also puts the cells in order from top to bottom, which
    // makes each cell one run. The key clamps as `cellOf` does, or features outside the image
    // would break the runs.
    std::sort(features.begin(), features.end(), [&](const auto& a, const auto& b) { return key(a) < key(b); });

    columnStride_ = cellsWithBorder(imageSize.height, radius);
    cellStart_.resize(columnStride_ * cellsWithBorder(imageSize.width, radius) + 1);
    // Each count goes one place further on, so that the running sum yields starts: cells with 2, 0
    // and 3 features give 0, 2, 2, 5.
    for (const FeaturePoint& feature : features) ++cellStart_[cellOf(feature.position()) + 1];
    std::partial_sum(cellStart_.begin(), cellStart_.end(), cellStart_.begin());
}

NearestFeature FeatureGridIndex::nearest(Point2D point) const {
    NearestFeature best{.distanceSquared = radiusSquared()};
    if (cellStart_.empty()) return best;

    const auto searchColumn = [&](std::span<const FeaturePoint> column, int64_t gap) {
        if (gap * gap < best.distanceSquared) improveNearest(column, point, best);
    };
    const auto [left, own, right] = cellRange(point);
    // With a radius of 32 and x = 70 the offset is 6: the left column ends 7 pixels away and the
    // right one begins 26 away. The nearer side goes first, since a hit there may spare the other.
    const int offset = clamped(point).x % radius();
    const bool leftIsNearer = offset < radius() / 2;

    searchColumn(own, 0);
    if (leftIsNearer) searchColumn(left, offset + 1);
    searchColumn(right, radius() - offset);
    if (!leftIsNearer) searchColumn(left, offset + 1);
    return best;
}

int FeatureGridIndex::countWithin(Point2D point) const {
    int count = 0;
    for (const auto column : cellRange(point)) count += countIn(column, point);
    return count;
}

CellColumns FeatureGridIndex::cellRange(Point2D point) const {
    CellColumns columns;
    if (cellStart_.empty()) return columns;

    // One column left and one row up; the border keeps this in range even for a corner cell. Three
    // cells below one another are consecutive, so two starts bound their run.
    size_t topCell = cellOf(point) - columnStride_ - 1;
    for (auto& column : columns) {
        column = features().subspan(cellStart_[topCell], cellStart_[topCell + 3] - cellStart_[topCell]);
        topCell += columnStride_;
    }
    return columns;
}

Point2D FeatureGridIndex::clamped(Point2D point) const {
    return {std::clamp<int>(point.x, 0, imageSize_.width - 1), std::clamp<int>(point.y, 0, imageSize_.height - 1)};
}

size_t FeatureGridIndex::cellOf(Point2D point) const {
    const Point2D inside = clamped(point);
    return (inside.x / radius() + 1) * columnStride_ + (inside.y / radius() + 1);
}

const FeaturePoint* FeatureCursor::next() {
    for (auto& column : columns_) {
        if (column.empty()) continue;
        const FeaturePoint* feature = column.data();
        column = column.subspan(1);
        return feature;
    }
    return nullptr;
}

}  // namespace kelm
