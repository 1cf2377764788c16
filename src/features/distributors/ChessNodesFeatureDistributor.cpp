/*
 * Finds the places where fields of equal pixel values meet, and follows the boundaries between
 * such fields. A scan classifies 2 × 2 blocks on a coarse raster, scores the hits and scales the
 * scores; selectNodes runs it anew and turns the best nodes into features. The nodes live in a
 * buffer that each scan refills. traceEdge works on its own and shares only the comparison by
 * equal values.
 */
#include "features/distributors/ChessNodesFeatureDistributor.h"

#include <algorithm>
#include <iterator>
#include <optional>

#include "features/SearchArea.h"
#include "features/corners/ShiTomasi.h"

namespace kelm {
namespace {

// Reads without bounds checks, so x and y must be at least 1 and inside the image; scanNodes
// starts two steps in. A straight edge gives nothing: its rows are both uniform or both mixed. A
// block with a single odd pixel is a corner.
std::optional<ChessNode::Type> classifyBlock(MatrixView<uint8_t> image, int x, int y) {
    const uint8_t topLeft = image.unchecked(y - 1, x - 1);
    const uint8_t topRight = image.unchecked(y - 1, x);
    const uint8_t bottomLeft = image.unchecked(y, x - 1);
    const uint8_t bottomRight = image.unchecked(y, x);
    if (topLeft == bottomRight && topRight == bottomLeft && topLeft != topRight) return ChessNode::Type::Junction;
    if ((topLeft == topRight) != (bottomLeft == bottomRight)) return ChessNode::Type::Corner;
    return std::nullopt;
}

/// Where `point` gets to by a move, if that is in the image and has the same value.
std::optional<Point2D> movedOnSameValue(MatrixView<uint8_t> image, Point2D point, int dx, int dy) {
    // The sums are 64 bits wide so that a long move cannot overflow before it is compared with the
    // bounds.
    const Rect reach = innerArea({image.cols(), image.rows()}, 0);
    const int64_t x = int64_t{point.x} + dx;
    const int64_t y = int64_t{point.y} + dy;
    if (x < 0 || y < 0 || x >= reach.x1 || y >= reach.y1) return std::nullopt;

    const Point2D moved(static_cast<int>(x), static_cast<int>(y));
    if (image(moved.y, moved.x) != image(point.y, point.x)) return std::nullopt;
    return moved;
}

}  // namespace

std::span<const ChessNode> ChessNodeScan::scanNodes(MatrixView<uint8_t> image) {
    nodes_.clear();
    if (step_ < 1) return {};

    const Rect area = innerArea({image.cols(), image.rows()}, step_);
    for (int y = 2 * step_; y < area.y1; y += step_) {
        for (int x = 2 * step_; x < area.x1; x += step_) {
            if (const std::optional<ChessNode::Type> type = classifyBlock(image, x, y)) {
                nodes_.push_back({{x, y}, static_cast<int16_t>(shiTomasiScore(image, {x, y})), *type});
            }
        }
    }
    limitScores();
    return nodes_;
}

void ChessNodeScan::limitScores() {
    constexpr int kMaxScore = 99;
    // Starting at 99 means that scores only ever shrink: with a best score of 198 a node of 100
    // gets 50, and with a best of 60 nothing changes.
    int largest = kMaxScore;
    for (const ChessNode& node : nodes_) largest = std::max<int>(largest, node.score);
    for (ChessNode& node : nodes_) node.score = static_cast<int16_t>(node.score * kMaxScore / largest);
}

void ChessNodeScan::selectNodes(MatrixView<uint8_t> image, int wanted, std::vector<FeaturePoint>& features) {
    // The call fills nodes_, on which everything below works.
    if (wanted < 1 || std::ssize(scanNodes(image)) < wanted) return;

    // Puts the best nodes at the end, in no particular order, and so breaks up the row order of
    // the scan.
    std::nth_element(nodes_.begin(), nodes_.end() - wanted, nodes_.end(),
                     [](const ChessNode& a, const ChessNode& b) { return a.score < b.score; });
    features.reserve(features.size() + wanted);
    for (const ChessNode& node : std::span(nodes_).last(wanted)) {
        FeaturePoint& feature = features.emplace_back(node.position, 0);
        feature.strength = node.score;
        feature.kind = node.type == ChessNode::Type::Junction ? FeatureKind::DarkPoint : FeatureKind::BrightPoint;
    }
}

uint8_t traceEdge(MatrixView<uint8_t> image, Point2D& a, Point2D& b, uint16_t step) {
    constexpr int kMaxMoves = 255;
    if (!image.contains(a.y, a.x) || !image.contains(b.y, b.x) || image(a.y, a.x) == image(b.y, b.x)) return 0;

    // The move is at right angles to the line from a to b. With a = (10, 5), b = (10, 6) and step
    // 1 it is (1, 0), along a horizontal boundary.
    const int dx = step * (b.y - a.y);
    const int dy = step * (a.x - b.x);
    for (int moves = 0; moves <= kMaxMoves; ++moves) {
        const std::optional<Point2D> nextA = movedOnSameValue(image, a, dx, dy);
        const std::optional<Point2D> nextB = movedOnSameValue(image, b, dx, dy);
        // Both moves are tried before either point changes, so the two stay the same distance
        // apart.
        if (!nextA || !nextB) return static_cast<uint8_t>(moves);
        a = *nextA;
        b = *nextB;
    }
    // Reached after 256 moves, a number that the result cannot hold; a and b stay where those
    // moves took them.
    return 0;
}

void ChessNodesFeatureDistributor::detect(Frame& frame, int wanted) {
    if (frame.image()) scan_.selectNodes(frame.image()->luminance(), static_cast<int16_t>(wanted), frame.features());
}

}  // namespace kelm
