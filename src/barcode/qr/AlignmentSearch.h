#pragma once

#include <cstdint>
#include <optional>

#include "barcode/qr/FinderCandidate.h"
#include "math/Matrix.h"

namespace kelm {

/// The centre of an alignment pattern, found by its runs in a binarised window within `fourth.size` pixels of
/// `fourth.centre`. The topmost one that two rows agree on wins, or else the topmost of all.
[[nodiscard]] std::optional<Vector2D> searchAlignment(MatrixView<uint8_t> window, const FinderCandidate& fourth);

}  // namespace kelm
