/*
 * Projects the outline of a flat figure into the frame, and compares the pixels inside it between
 * two images. Corners are kept in frame widths from the centre of the image, so one patch fits any
 * resolution of the frame. For a comparison the polygon is scaled to pixels, limited to where both
 * images overlap under the shift, and walked row by row as intervals of columns.
 */
#include "engine/Patch.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/Saturate.h"
#include "math/Correlation.h"
#include "math/geometry/Line2D.h"

namespace kelm {
namespace {

int truncatedWithin(float value, int low, int high) {
    return std::clamp(saturateCast<int>(value), low, high);
}

/// The rows or columns from `first` to before `end`.
struct Interval {
    int first;
    int end;

    /// Where a picture of this length overlaps itself when moved by `shift`.
    static Interval overlap(int length, int shift) { return {std::max(shift, 0), length + std::min(shift, 0)}; }

    /// Keeps what lies after the pixel at `position` if `side` is positive, and else the rest.
    void cut(float position, float side) {
        // The limit stays from `first` to `end`, so an interval can become empty but not inverted.
        // With 0 to 10 and a position of 3.7, a positive side keeps 4 to 9, the other one 0 to 3.
        const int limit = truncatedWithin(position, first - 1, end - 1) + 1;
        (side > 0.0f ? first : end) = limit;
    }

    [[nodiscard]] size_t length() const { return static_cast<size_t>(end - first); }
};

/// The pixels of a convex polygon inside given rows and columns, row by row.
class PolygonRows {
public:
    PolygonRows(const ContourSurface& polygon, Interval rows, Interval columns) : rows_(rows), columns_(columns) {
        constexpr float kLevelEdge = 0.001f;

        // Makes the lines positive on the inside whichever way round the corners are listed.
        const float winding = polygon.signedArea() < 0.0f ? -1.0f : 1.0f;
        for (const auto& [from, to] : polygon.edges()) {
            const Line2D inward(from.cross(to) * winding);
            // A level edge crosses the rows nowhere useful, and its `a` would be the divisor in
            // columnsOf, so it limits the rows instead.
            if (std::abs(inward.a) < kLevelEdge) {
                rows_.cut(from.y, inward.b);
            } else {
                sides_.push_back(inward);
            }
        }
    }

    [[nodiscard]] Interval rows() const { return rows_; }

    [[nodiscard]] Interval columnsOf(int row) const {
        Interval columns = columns_;
        // Solves a·x + b·row + c = 0 for x; the sign of `a` tells which side is inside. For a = 1,
        // b = 0, c = -4.5 the columns start at 5.
        for (const Line2D& side : sides_) columns.cut(-(side.c + static_cast<float>(row) * side.b) / side.a, side.a);
        return columns;
    }

private:
    Interval rows_;
    Interval columns_;
    std::vector<Line2D> sides_;
};

}  // namespace

std::optional<Patch> Patch::project(const ContourSurface& outline, const Pose& pose) {
    Patch patch;
    for (const Vector3D& corner : outline.points()) {
        const Vector3D seen = pose.transformPoint(corner);
        // A corner level with or behind the camera has no place in the picture, so the whole patch
        // is given up.
        if (seen.z <= 0.0f || !isFinite(seen.toVector2D())) return std::nullopt;
        patch.polygon_.addPoint({seen.toVector2D(), 1.0f});
    }
    return patch;
}

Rect Patch::box(Size imageSize) const {
    const auto width = static_cast<float>(imageSize.width);
    const auto height = static_cast<float>(imageSize.height);

    // Starts inverted, from the far corner of the frame to the near one, so that the corners below
    // can widen it.
    Vector2D low(0.5f, height * 0.5f / width);
    Vector2D high = -low;
    for (const Vector3D& corner : polygon_.points()) {
        low = {std::min(low.x, corner.x), std::min(low.y, corner.y)};
        high = {std::max(high.x, corner.x), std::max(high.y, corner.y)};
    }

    const auto pixelOf = [&](const Vector2D& p) {
        // Both axes are scaled by the width: in 640 × 480, (0.25, 0.125) becomes (480, 320).
        return Point2D(truncatedWithin(width * (p.x + 0.5f), 0, imageSize.width),
                       truncatedWithin(height / 2 + p.y * width, 0, imageSize.height));
    };
    return {pixelOf(low), pixelOf(high)};
}

Patch Patch::shifted(const Vector2D& shift) const {
    Patch patch;
    patch.polygon_ = mapped(1.0f, shift);
    return patch;
}

std::optional<float> Patch::meanSquaredDifference(MatrixView<uint8_t> reference, MatrixView<uint8_t> image,
                                                  const Vector2D& shift) const {
    const int cols = image.cols();
    const int rows = image.rows();
    if (reference.cols() != cols || reference.rows() != rows) return std::nullopt;

    const Vector2D extent(static_cast<float>(cols), static_cast<float>(rows));
    // The limits keep the overlap from inverting: a shift by the full width or more leaves no
    // columns.
    const int dx = truncatedWithin(extent.x * shift.x + 0.5f, -cols, cols);
    const int dy = truncatedWithin(extent.x * shift.y + 0.5f, -rows, rows);
    // A shift of 16 columns in 160 leaves 16 to 159, so that column - dx stays inside the
    // reference.
    const PolygonRows inside(mapped(extent.x, extent * 0.5f), Interval::overlap(rows, dy), Interval::overlap(cols, dx));

    // 32 bits could overflow after some 66,000 pixels, at up to 65,025 each.
    uint64_t sum = 0;
    size_t count = 0;
    for (int row = inside.rows().first; row < inside.rows().end; ++row) {
        const Interval columns = inside.columnsOf(row);
        sum += core::sumSquaredDifferencesU8({image.row(row) + columns.first, columns.length()},
                                             {reference.row(row - dy) + (columns.first - dx), columns.length()});
        count += columns.length();
    }
    if (count == 0) return std::nullopt;
    return static_cast<float>(sum) / static_cast<float>(count);
}

ContourSurface Patch::mapped(float scale, const Vector2D& offset) const {
    ContourSurface polygon;
    // The third coordinate has to be 1 for the cross product of two corners to be the line through
    // them.
    for (const Vector3D& corner : polygon_.points()) polygon.addPoint({offset + corner.xy() * scale, 1.0f});
    return polygon;
}

}  // namespace kelm
