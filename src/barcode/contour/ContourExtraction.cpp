/*
 * Traces outlines in a two-tone image over one shared byte mask: border pixels are marked, then
 * the mask is scanned for marks without a label, and each one found starts a trace. BorderFollower
 * steps from mark to mark, writes its label into the mask and appends points to a list from the
 * pool. The labels keep the scan from starting on pixels already taken, and tell a walk whether it
 * met itself or another contour. They stay when a contour is rejected, so the order of the starts
 * affects the result.
 */
#include "barcode/contour/ContourExtraction.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>

#include "barcode/contour/ContourOps.h"
#include "image/filters/PlaneOperations.h"

namespace kelm {
namespace {

constexpr uint8_t kMaxLabel = kBorderMark - 1;
constexpr int kMinStepsPerRevisit = 4;

/// Clockwise, from up and to the right.
constexpr std::array<Point2D, 8> kNeighbours = {{{1, -1}, {1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}, {0, -1}}};
constexpr int kClockwise = 1;
constexpr int kAnticlockwise = -1;

int turned(int direction, int eighths) {
    return (direction + eighths) & 7;
}

void markRow(const uint8_t* above, const uint8_t* row, const uint8_t* below, uint8_t* __restrict marks, int cols) {
    for (ptrdiff_t x = 1; x < cols - 1; ++x) {
        const bool onBoundary = (below[x] != row[x]) | (row[x - 1] != row[x]);
        const bool connected = (row[x + 1] == row[x]) | (above[x] == row[x]);
        marks[x] = (onBoundary & connected) ? kBorderMark : 0;
    }
}

/// Follows the marked pixels of a mask, and labels them as it goes.
class BorderFollower {
public:
    /// `area` lies inside the mask, and so do the neighbours of every start.
    BorderFollower(Matrix<uint8_t>& mask, Rect area, const ContourQuery& query, bool keepOpen)
        : mask_(mask),
          interior_(area.x0 + 2, area.y0 + 2, area.x1 - 2, area.y1 - 2),
          query_(query),
          keepOpen_(keepOpen) {}

    /// Returns whether the contour is one to keep.
    bool trace(Point2D start, PointList16& contour) {
        // Runs from 1 to 127 and back to 1, never 0, which means no label.
        label_ = static_cast<uint8_t>(label_ % kMaxLabel + 1);
        steps_ = revisits_ = 0;
        markAt(start) |= label_;
        contour.append(start);

        const std::optional<int> heading = nextDirection(start, 0, kClockwise);
        if (!heading) return false;
        Ending ending = follow(start, *heading, kClockwise, contour);
        if (ending == Ending::LeftArea && keepOpen_) {
            // The second arm is appended with start in last place, then the list is turned back,
            // so it runs from one open end to the other. The anticlockwise search comes to heading
            // itself on its eighth try, so it always finds something, and finding just that means
            // there is no second arm.
            reverseList(contour);
            const int otherHeading = *nextDirection(start, turned(*heading, kAnticlockwise), kAnticlockwise);
            if (otherHeading != *heading) ending = follow(start, otherHeading, kAnticlockwise, contour);
            reverseList(contour);
        } else if (ending != Ending::Closed) {
            return false;
        }

        contour.setTracedLength(steps_);
        // Both arms add to the same counts. With 10 revisits a contour needs at least 41 steps.
        return ending != Ending::Abandoned && !contour.empty() && steps_ > query_.minLength &&
               steps_ > kMinStepsPerRevisit * revisits_;
    }

private:
    enum class Ending { Closed, LeftArea, DeadEnd, Abandoned };

    uint8_t& markAt(Point2D p) { return mask_.unchecked(p.y, p.x); }

    std::optional<int> nextDirection(Point2D from, int first, int rotation) {
        // A clockwise walk heading right, direction 1, starts looking at 6 and comes last to 5,
        // the way back. Labelled pixels qualify as well, or a walk could not close on its start.
        for (int i = 0; i < 8; ++i) {
            const int direction = turned(first, i * rotation);
            if (markAt(from + kNeighbours[direction]) >= kBorderMark) return direction;
        }
        return std::nullopt;
    }

    /// Appends the points after `start`.
    Ending follow(Point2D start, int direction, int rotation, PointList16& contour) {
        // In a mask of 640 × 480 pixels a contour is given up beyond 2240 steps or 120 revisits.
        const int maxSteps = 2 * (mask_.rows() + mask_.cols());
        const int maxRevisits = std::min(mask_.rows(), mask_.cols()) / 4;

        for (Point2D at = start;;) {
            at = at + kNeighbours[direction];
            const int label = markAt(at) & kMaxLabel;
            if (label == 0) markAt(at) |= label_;
            // Has to come before the neighbours are looked at, which could otherwise lie outside
            // the mask. The pixel is labelled by then but not listed.
            if (!interior_.contains(at)) return Ending::LeftArea;
            if (label != 0 && label != label_) return Ending::DeadEnd;

            ++steps_;
            if (at == start) return Ending::Closed;
            if (label != 0) ++revisits_;
            if (steps_ > maxSteps || revisits_ > maxRevisits) return Ending::Abandoned;

            // The search ends with the way back, so it always finds something.
            const int next = *nextDirection(at, turned(direction, 4 + rotation), rotation);
            const bool isLast = !interior_.contains(at + kNeighbours[next]);
            if (query_.everyPoint || next != direction || isLast) contour.append(at);
            direction = next;
        }
    }

    Matrix<uint8_t>& mask_;
    const Rect interior_;
    const ContourQuery& query_;
    const bool keepOpen_;

    uint8_t label_ = 0;
    int steps_ = 0;
    int revisits_ = 0;
};

/// Calls `visit` for each pixel of `area` that is marked and, when its turn comes, still without a label.
template <typename Visitor>
void forEachStart(MatrixView<uint8_t> mask, Rect area, Visitor visit) {
    for (int y = area.y0; y < area.y1; ++y) {
        const uint8_t* row = mask.row(y);
        for (int x = area.x0; x < area.x1; ++x) {
            // Matches the bare mark, 128, so a labelled pixel such as 129 is skipped. The search
            // is repeated after each visit because tracing may label pixels further along the row.
            const void* found = std::memchr(row + x, kBorderMark, static_cast<size_t>(area.x1 - x));
            if (!found) break;
            x = static_cast<int>(static_cast<const uint8_t*>(found) - row);
            visit(Point2D(x, y));
        }
    }
}

}  // namespace

void markBorderPixels(MatrixView<uint8_t> image, Matrix<uint8_t>& mask) {
    for (int y = 1; y < image.rows() - 1; ++y) {
        markRow(image.row(y - 1), image.row(y), image.row(y + 1), mask.row(y), image.cols());
    }
    // markRow leaves the outermost pixels unwritten, so old contents of the buffer would stay
    // there.
    core::clearBorder(mask, 1);
}

void extractContours(ContourPool& pool, MatrixView<uint8_t> image, const ContourQuery& query) {
    pool.clear();
    if (image.empty()) return;

    const Rect bounds(Size(image.cols(), image.rows()));
    const bool wholeImage = query.area.topLeft() == query.area.bottomRight();
    Matrix<uint8_t> mask = core::writablePlaneOver(pool.mask(image.count()), bounds.size());
    if (!query.maskReady) {
        markBorderPixels(image, mask);
    } else if (wholeImage) {
        // Copied because tracing writes labels into the mask.
        mask.copyFrom(image);
        core::clearBorder(mask, 1);
    }

    const Rect area = wholeImage ? Rect(1, 1, bounds.x1, bounds.y1) : Rect::intersection(query.area, bounds);
    const Rect starts = Rect::intersection(area, Rect(1, 1, bounds.x1 - 1, bounds.y1 - 1));
    BorderFollower follower(mask, area, query, wholeImage);
    forEachStart(mask, starts, [&](Point2D start) {
        if (PointList16* contour = pool.nextContour()) {
            if (!follower.trace(start, *contour)) pool.dropOpenContour();
        } else {
            // Traced without room too, so that the mask gets its labels all the same.
            PointList16 nowhere;
            follower.trace(start, nowhere);
        }
    });
}

}  // namespace kelm
