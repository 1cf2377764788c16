#pragma once

#include <cstdint>
#include <vector>

#include "math/Matrix.h"

namespace kelm {

/// Scores how hard a masked QR symbol would be to scan. The rules resemble the standard's but are not the same; any
/// mask is readable, so they only decide which one is generated.
///
/// | feature                                     | along a row | along a column |
/// |---------------------------------------------|-------------|----------------|
/// | a run of k ≥ 5 modules of one colour        | k - 2       | k - 2          |
/// | k overlapping 2 × 2 squares of one colour   | 3 k         | 3 (k - 1)      |
/// | k overlapping 3 × 3 squares of one colour   | 6 (k + 1)   | 6 k            |
/// | dark, light, three dark, light, dark        | 40          | 40             |
///
/// Every full 5 % by which the share of light modules differs from one half adds another 10.
class MaskPenalty {
public:
    /// `modules` are those of a symbol, 0 dark and 1 light, with a column stride of 1.
    [[nodiscard]] int score(MatrixView<uint8_t> modules);

private:
    std::vector<uint8_t> cells_;
};

}  // namespace kelm
