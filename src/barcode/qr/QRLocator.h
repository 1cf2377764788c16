#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "barcode/qr/FinderPatternVerifier.h"
#include "barcode/qr/FinderSearch.h"
#include "barcode/qr/FinderTriplePicker.h"
#include "math/Matrix.h"
#include "math/shapes/Rect.h"

namespace kelm {

/// Where a QR symbol lies in a window.
struct QRLocation {
    /// The side in modules: 21, 25, ..., 177.
    int size = 0;
    /// The centres of the bottom-left, top-left and top-right finder pattern, and a fourth point, in pixels of the
    /// window: pixel (x, y) covers the square from (x, y) to (x + 1, y + 1).
    std::array<Vector2D, 4> points;
    /// Whether the fourth point is the centre of the last alignment pattern, at size - 6.5 modules along both sides,
    /// and not an estimate of the place at size - 7.
    bool hasAlignment = false;
    /// For a symbol without confirmed alignment pattern whose fourth point was measured from the edges of its finder
    /// patterns: the corner of the parallelogram of the three centres, which fits a bent symbol better.
    std::optional<Vector2D> roughFourth;

    [[nodiscard]] int version() const { return size / 4 - 4; }
};

/// Finds a QR symbol in a binarised window, 0 dark and 255 light. Only its buffers last from one call to the next.
class QRLocator {
public:
    /// Looks for finder patterns in `area`. Any three candidates of plausible sizes and distances count as a symbol:
    /// only decoding tells whether they are one. The grey image that the window was binarised from, if given at the
    /// window's size, places the edges of the patterns between pixels.
    [[nodiscard]] std::optional<QRLocation> locate(MatrixView<uint8_t> window, const Rect& area,
                                                   MatrixView<uint8_t> grey = {});

private:
    struct Pick {
        FinderTriple patterns;
        bool verified = false;
    };

    Pick pickThree(MatrixView<uint8_t> window, std::span<FinderCandidate> candidates);
    std::optional<Vector2D> checkAlignment(MatrixView<uint8_t> window, const FinderCandidate& fourth);

    FinderSearch search_;
    FinderPatternVerifier verifier_;
};

}  // namespace kelm
