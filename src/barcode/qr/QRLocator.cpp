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
    // The outlines follow the perspective, and so do the measured edges of the patterns of a symbol without alignment
    // pattern, where the parallelogram's corner would be far out under perspective.
    const std::optional<Vector2D> measured = verified ? refineFourthCorner(window, grey, patterns, verifier_.verified())
                                             : *size == kSizeWithoutAlignment
                                                 ? measureFourthCorner(window, grey, patterns)
                                                 : std::nullopt;
    std::optional<Vector2D> roughFourth;
    if (measured) {
        if (*size == kSizeWithoutAlignment) roughFourth = fourth.centre;
        fourth.centre = *measured;
    }

    const auto& [bottomLeft, topLeft, topRight] = patterns;
    const std::optional<Vector2D> alignment =
        *size == kSizeWithoutAlignment ? std::nullopt : checkAlignment(window, fourth);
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
