#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "barcode/linear/LinearSymbology.h"
#include "barcode/linear/ScanLine.h"
#include "math/Matrix.h"
#include "math/geometry/Vectors.h"

namespace kelm {

/// Finds and reads one linear barcode in a binary image, whose pixels it compares only for equality.
///
/// It reads 36 rows from the middle of a window outwards, each in both directions, and then as many columns. A text
/// counts when at least three of the first ten lines that decode agree on it. Lines longer than the widest frame are
/// shared out on the worker pool, but the answer is always that of reading them in order.
class LinearBarcodeScanner {
public:
    /// Bottom-left, top-left, top-right and bottom-right as the image shows them, whichever way the code reads.
    using Corners = std::array<Vector2D, 4>;

    LinearBarcodeScanner();

    /// Searches the window between the top-left and the bottom-right of `corners`. On success the corners become the
    /// code's. Otherwise they stay, and the text is empty and the type `None`.
    [[nodiscard]] bool scan(MatrixView<uint8_t> binary, Corners& corners);

    [[nodiscard]] const std::string& text() const { return result_.text; }
    [[nodiscard]] BarcodeType type() const { return result_.type; }
    [[nodiscard]] int moduleCount() const { return result_.moduleCount; }

private:
    /// A window whose rows are scan lines. For vertical lines, it and its image are transposed.
    struct Segment {
        MatrixView<uint8_t> binary;
        Point2D start;
        Point2D end;
        bool horizontal;

        [[nodiscard]] Segment transposed() const;
    };

    /// What one line read; nothing while the type is `None`.
    struct Reading {
        LinearText content;
        linear::SymbolPoints points;
    };

    static constexpr int kRowCount = 36;
    static constexpr int kMaxVoters = 10;

    /// Reads the lines of a segment and gives the reading that wins the vote, or null.
    [[nodiscard]] const Reading* readSegment(const Segment& segment);

    /// Reads one row to the right and to the left, and tells how many of the two lines decoded.
    int readRow(const Segment& segment, int index);

    /// Tries the symbologies on the line as it is, and then on its reverse, which it leaves in `line`. A symbol counts
    /// only where the light before and after it stays light along its bars, as quiet zones do.
    [[nodiscard]] static bool decodeRuns(MatrixView<uint8_t> binary, linear::ScanLine& line, Reading& reading);

    /// The first ten readings, in the order of the lines.
    struct Voters {
        std::array<const Reading*, kMaxVoters> slots;
        size_t count = 0;

        [[nodiscard]] std::span<const Reading* const> readings() const { return {slots.data(), count}; }
    };
    [[nodiscard]] Voters voters() const;

    [[nodiscard]] const Reading* vote() const;

    /// The corners from the first voter that read the winner's text and crosses the code soundly. One line's outer bar
    /// may be a speck where the others' are whole, and a code that enough lines agree on must not be lost for it.
    [[nodiscard]] std::optional<Corners> refineAgreeing(const Segment& segment, const Reading& winner) const;

    /// The corners of the code that a line of the segment crosses at `points`; nothing when an outer bar has no
    /// length or the bars are out of order.
    [[nodiscard]] static std::optional<Corners> refine(const Segment& segment, const linear::SymbolPoints& points);

    /// By row and direction, so that each is written by one worker alone. Their texts have room for the longest that a
    /// line can hold, so the workers never allocate: running out of memory there would end the process.
    std::array<Reading, size_t{2} * kRowCount> readings_;
    LinearText result_;
};

}  // namespace kelm
