#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "barcode/qr/FinderTriplePicker.h"
#include "math/Matrix.h"
#include "math/shapes/Quad.h"

/// What the three finder patterns tell about their symbol.
///
/// The fourth point of a symbol of n × n modules is module position (n - 7, n - 7), where the inner edges of the
/// bottom-left and the top-right pattern would meet. Both estimates of it are in the coordinates of the candidates.
namespace kelm {

/// The side of the smallest symbol, the only one without an alignment pattern.
inline constexpr int kSizeWithoutAlignment = 21;

/// Measures the widths of the three patterns in the binarised window, and gives the pattern that would complete their
/// parallelogram, placed at the fourth point.
[[nodiscard]] FinderCandidate fourthCorner(MatrixView<uint8_t> window, FinderTriple& patterns);

/// The side of the symbol in modules, 21, 25, ..., 177, from the widths of its patterns; nothing if they fit no symbol.
[[nodiscard]] std::optional<int> moduleCount(const FinderTriple& patterns);

/// The fourth point from the outlines with which the patterns are tagged, which follow the perspective: where the
/// inner edges of the bottom-left and the top-right pattern meet, each fitted to its whole side in the window, and
/// between pixels in the grey image that the window was binarised from, when that is given. Nothing when an edge
/// cannot be measured or the two do not meet.
[[nodiscard]] std::optional<Vector2D> refineFourthCorner(MatrixView<uint8_t> window, MatrixView<uint8_t> grey,
                                                         const FinderTriple& patterns,
                                                         std::span<const IntQuad> outlines);

/// The same when the patterns have no outlines, for a symbol whose alignment pattern is not found or which has none:
/// the sides are first placed by the parallelogram of the three centres. Nothing when an edge cannot be measured.
[[nodiscard]] std::optional<Vector2D> measureFourthCorner(MatrixView<uint8_t> window, MatrixView<uint8_t> grey,
                                                          const FinderTriple& patterns);

}  // namespace kelm
