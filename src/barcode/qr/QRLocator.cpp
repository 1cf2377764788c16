#include "barcode/qr/QRLocator.h"

#include "barcode/qr/AlignmentSearch.h"
#include "barcode/qr/FinderGeometry.h"

namespace kelm {

std::optional<QRLocation> QRLocator::locate(MatrixView<uint8_t> window, const Rect& area, MatrixView<uint8_t> grey) {
    if (grey.rows() != window.rows() || grey.cols() != window.cols()) grey = {};
    const std::span<FinderCandidate> candidates = search_.findCandidates(window, area);
    if (candidates.size() < 3) return std::nullopt;

    auto [patterns, verified] = pickThree(window, candidates);
    FinderCandidate fourth = fourthCorner(window, patterns);
    const std::optional<int> size = moduleCount(patterns);
    if (!size) return std::nullopt;
    // Under perspective the parallelogram's corner is far out, but the outlines follow the perspective. Where a symbol
    // has no alignment pattern to place its grid, the grid through the corner is kept for a second try, as it fits a
    // bent symbol better.
    std::optional<Vector2D> roughFourth;
    const bool withoutAlignment = *size == kSizeWithoutAlignment;
    const auto moveFourth = [&](Vector2D measured, bool keepsCorner) {
        if (keepsCorner) roughFourth = fourth.centre;
        fourth.centre = measured;
    };
    if (verified) {
        if (const std::optional<Vector2D> refined = refineFourthCorner(window, grey, patterns, verifier_.verified())) {
            moveFourth(*refined, withoutAlignment);
        }
    }
    const std::optional<Vector2D> alignment = withoutAlignment ? std::nullopt : checkAlignment(window, fourth);

    // So do the measured edges of the patterns. They are taken only where the search around the parallelogram's corner
    // found no alignment pattern: started from the measured point instead, it loses symbols that it finds from the
    // corner.
    if (!verified && !alignment) {
        if (const std::optional<Vector2D> measured = measureFourthCorner(window, grey, patterns)) {
            moveFourth(*measured, true);
        }
    }

    const auto& [bottomLeft, topLeft, topRight] = patterns;
    return QRLocation{*size,
                      {bottomLeft.centre, topLeft.centre, topRight.centre, alignment.value_or(fourth.centre)},
                      alignment.has_value(),
                      roughFourth};
}

QRLocator::Pick QRLocator::pickThree(MatrixView<uint8_t> window, std::span<FinderCandidate> candidates) {
    FinderTriplePicker picker(verifier_, candidates, search_.averageSize());
    if (const std::optional<FinderTriple> patterns = picker.pickVerified(window)) return {*patterns, true};
    picker.orderBySize();
    return {picker.orderGeometrically(), false};
}

std::optional<Vector2D> QRLocator::checkAlignment(MatrixView<uint8_t> window, const FinderCandidate& fourth) {
    constexpr int kRingModules = 3;
    if (fourth.size <= 0) return std::nullopt;

    Vector2D centre = fourth.centre;
    if (verifier_.verify(window, centre, fourth.size * kRingModules * (1.0f / kFinderModules))) return centre;
    return searchAlignment(window, fourth);
}

}  // namespace kelm
