#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "features/FeaturePoint.h"
#include "math/shapes/Point2D.h"

namespace kelm {

struct NearestFeature {
    /// The position in the searched list; -1 when no feature is near enough.
    int index = -1;
    /// The square of the search radius when there is none.
    int64_t distanceSquared = 0;
};

/// Finds the features that are strictly closer to a pixel than a fixed radius.
class FeatureSearch {
public:
    virtual ~FeatureSearch() = default;

    [[nodiscard]] virtual NearestFeature nearest(Point2D point) const = 0;
    [[nodiscard]] virtual int countWithin(Point2D point) const = 0;
};

/// Looks at every feature; of several equally near ones the first wins. The features must outlive the search.
class BruteForceFeatureSearch : public FeatureSearch {
public:
    BruteForceFeatureSearch(std::span<const FeaturePoint> features, int radius)
        : features_(features), radius_(radius) {}

    [[nodiscard]] NearestFeature nearest(Point2D point) const override;
    [[nodiscard]] int countWithin(Point2D point) const override;

    [[nodiscard]] int radius() const { return radius_; }

    /// Follows the same features, in the same order, to another address.
    void setBase(const FeaturePoint* base) { features_ = {base, features_.size()}; }

protected:
    [[nodiscard]] std::span<const FeaturePoint> features() const { return features_; }
    [[nodiscard]] int64_t radiusSquared() const { return int64_t{radius_} * radius_; }

    /// The two searches over `run`, which is a part of `features`.
    void improveNearest(std::span<const FeaturePoint> run, Point2D point, NearestFeature& best) const;
    [[nodiscard]] int countIn(std::span<const FeaturePoint> run, Point2D point) const;

private:
    std::span<const FeaturePoint> features_;
    int radius_;
};

/// The features of 3 × 3 grid cells, as one run for each column from left to right.
using CellColumns = std::array<std::span<const FeaturePoint>, 3>;

/// Sorts the features into square cells whose side is the radius, so that a search looks at nine cells at most.
///
/// Features and queries outside the image count to the nearest cell and keep their true distances. An index over an
/// image without size, or with a radius below 1, finds nothing.
class FeatureGridIndex final : public BruteForceFeatureSearch {
public:
    /// Reorders `features`, by cell column and then by row of pixels.
    FeatureGridIndex(std::span<FeaturePoint> features, Size imageSize, int radius);

    [[nodiscard]] NearestFeature nearest(Point2D point) const override;
    [[nodiscard]] int countWithin(Point2D point) const override;

    /// The cell of `point` and its eight neighbours.
    [[nodiscard]] CellColumns cellRange(Point2D point) const;

private:
    [[nodiscard]] Point2D clamped(Point2D point) const;
    [[nodiscard]] size_t cellOf(Point2D point) const;

    Size imageSize_;
    /// Cells are numbered column by column, inside a border of one empty cell.
    size_t columnStride_ = 0;
    /// Cell c holds the features from `cellStart_[c]` up to `cellStart_[c + 1]`.
    std::vector<uint32_t> cellStart_;
};

/// Walks the features of 3 × 3 grid cells, from the left column to the right.
class FeatureCursor {
public:
    explicit FeatureCursor(const CellColumns& columns = {}) : columns_(columns) {}

    /// Null after the last feature.
    [[nodiscard]] const FeaturePoint* next();

private:
    CellColumns columns_;
};

}  // namespace kelm
