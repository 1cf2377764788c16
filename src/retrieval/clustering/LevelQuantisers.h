#pragma once

#include <cstdint>

namespace kelm {

/// Maps a value to a level from -63 to 10. Positive levels start at 29, lie about 11 apart and end at 125; negative
/// ones start at -36 and end below -128.
[[nodiscard]] int quantiseLevel(int16_t value);

/// The same positive levels, but the negative ones start at -28 and end below -65.
[[nodiscard]] int quantiseLevelSteep(int16_t value);

}  // namespace kelm
