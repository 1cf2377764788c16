#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "barcode/qr/FinderCandidate.h"
#include "barcode/qr/FinderRuns.h"
#include "math/Matrix.h"
#include "math/shapes/Rect.h"

namespace kelm {

/// Collects the places in a binarised window at which a row, a column and both diagonals cross what looks like a
/// finder pattern.
class FinderSearch {
public:
    static constexpr size_t kMaxCandidates = 300;

    /// Scans the rows of `area`, but for the first and last four of the window, until there are `kMaxCandidates`. A
    /// pattern must be narrower than a third of the window's shorter side.
    ///
    /// Of more than three candidates, only those are returned that were found on about as many rows as the best three.
    /// They last until the next call.
    [[nodiscard]] std::span<FinderCandidate> findCandidates(MatrixView<uint8_t> window, const Rect& area);

    /// The mean size of the candidates, without the smallest and the largest; 0 unless there were more than three.
    [[nodiscard]] float averageSize() const { return averageSize_; }

private:
    void scanRow(MatrixView<uint8_t> window, int y, int left, int right);
    void addDetection(Vector2D centre, float size);
    void filterCandidates();

    FinderRowMatcher rowMatcher_;
    std::vector<FinderCandidate> candidates_;
    float averageSize_ = 0;
};

}  // namespace kelm
