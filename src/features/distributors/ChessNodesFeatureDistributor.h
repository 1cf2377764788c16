#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "features/FeatureDetector.h"
#include "math/Matrix.h"

namespace kelm {

/// A place where the fields of a two-valued pattern meet: the bottom-right pixel of a 2 × 2 block.
struct ChessNode {
    enum class Type : int8_t {
        Junction = 0,  ///< Both diagonals are uniform, and differ from each other.
        Corner = 1,    ///< One row is uniform and the other is not.
    };

    Point2D position;
    /// `shiTomasiScore`, scaled down if need be so that the best node of the image has 99.
    int16_t score = 0;
    Type type = Type::Junction;
};

/// Looks for nodes at every `step`-th pixel of every `step`-th row, from 2 steps in to more than 1 step short of the
/// far edge. Pixels are compared for equality. A step of 0 or from 32768 on finds nothing.
class ChessNodeScan {
public:
    explicit ChessNodeScan(uint16_t step) : step_(step) {}

    /// Also gives the memory of the nodes back.
    void reset(uint16_t step) { *this = ChessNodeScan(step); }

    /// The nodes, row by row, valid until the next call.
    std::span<const ChessNode> scanNodes(MatrixView<uint8_t> image);

    /// Appends the `wanted` best nodes, or none at all if there are fewer. A junction becomes a `DarkPoint`, a corner
    /// a `BrightPoint`.
    void selectNodes(MatrixView<uint8_t> image, int wanted, std::vector<FeaturePoint>& features);

private:
    void limitScores();

    int step_;
    std::vector<ChessNode> nodes_;
};

/// Moves `a` and `b`, which lie on either side of a boundary, along it by `step` · (b.y − a.y, a.x − b.x) for as long
/// as both stay in the image and on their values. Returns the number of moves: 0 if they do not straddle a boundary,
/// and also if it outlasts 255 moves.
[[nodiscard]] uint8_t traceEdge(MatrixView<uint8_t> image, Point2D& a, Point2D& b, uint16_t step);

/// Finds the junctions and corners of chess boards and other two-valued patterns; see `ChessNodeScan`.
class ChessNodesFeatureDistributor final : public FeatureDetector {
public:
    explicit ChessNodesFeatureDistributor(uint16_t step) : scan_(step) {}

    /// Adds exactly `wanted` features, read as a signed 16-bit number, or none.
    void detect(Frame& frame, int wanted) override;
    [[nodiscard]] std::string describe() const override { return "Chess Nodes Feature Distributor"; }

private:
    ChessNodeScan scan_;
};

}  // namespace kelm
