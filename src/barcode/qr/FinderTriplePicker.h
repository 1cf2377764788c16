#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "barcode/qr/FinderCandidate.h"
#include "barcode/qr/FinderPatternVerifier.h"
#include "math/Matrix.h"

namespace kelm {

/// The bottom-left, top-left and top-right finder pattern of a symbol, however that is turned in the image.
using FinderTriple = std::array<FinderCandidate, 3>;

/// Chooses the three finder patterns of a symbol among three or more candidates, and gives them their roles.
class FinderTriplePicker {
public:
    FinderTriplePicker(FinderPatternVerifier& verifier, std::span<FinderCandidate> candidates, float averageSize)
        : verifier_(verifier), candidates_(candidates), averageSize_(averageSize) {}

    /// Resets the verifier and has it score every candidate. Gives the first three whose outlines are of similar area
    /// and lie as those of one symbol do, tagged with their outlines.
    [[nodiscard]] std::optional<FinderTriple> pickVerified(MatrixView<uint8_t> window);

    /// Brings the candidates to the front that are nearest to the average size and were found most often, those seen on
    /// two or more rows ahead of those seen on one.
    void orderBySize();

    /// The first three candidates, with the one opposite the longest side as the top-left.
    [[nodiscard]] FinderTriple orderGeometrically() const;

private:
    [[nodiscard]] float deviation(const FinderCandidate& candidate) const;
    void sortRange(std::span<FinderCandidate> range) const;

    FinderPatternVerifier& verifier_;
    std::span<FinderCandidate> candidates_;
    float averageSize_;
};

}  // namespace kelm
