#pragma once

#include <cstdint>
#include <vector>

#include "features/corners/ArcTable.h"
#include "features/corners/CornerSuppression.h"
#include "features/corners/FASTCircle.h"
#include "math/Matrix.h"

namespace kelm {

/// The segment test and the suppression that a detector is configured with.
class FASTKernel {
public:
    /// A `pattern` from 9 to 12 is the arc length of the test in "SegmentTest.h"; 16 times such a length selects the
    /// test in "ArcTable.h". Any other number stands for 9.
    FASTKernel(int pattern, NonmaxType nonmaxType);

    [[nodiscard]] int pattern() const;

    /// The scored corners of `window` that survive the suppression.
    [[nodiscard]] std::vector<CornerCandidate> detect(MatrixView<uint8_t> window, uint8_t threshold) const;

    /// The highest threshold at which `pixel` is a corner; 0 if there is none.
    [[nodiscard]] uint8_t score(const uint8_t* pixel, const CircleOffsets32& offsets) const;

private:
    int arcLength_ = 9;
    /// Null unless the test is by table.
    const ArcTable* table_ = nullptr;
    NonmaxType nonmaxType_;
};

}  // namespace kelm
