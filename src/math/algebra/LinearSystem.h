#pragma once

#include <span>

#include "math/algebra/GaloisField.h"

namespace kelm::core {

/// Solves A x + c = 0, which over GF(256) is also A x = c, by Gaussian elimination and without allocating. `augmented`
/// holds the n rows of [A | c], n + 1 elements each, and is overwritten; `solution` has room for n elements.
///
/// Returns n when the system is solved in full, and otherwise:
/// - the first column that has no pivot although it is not all zero. `solution` is then all zero. For the syndrome
///   system of a Reed-Solomon block this is the rank, and so the number of errors;
/// - the number of columns that are not all zero. Their unknowns are then moved to the front of `solution`;
/// - 0, with nothing written, when a span is too short.
[[nodiscard]] int solveLinearSystemGF256(std::span<GF256> augmented, int n, std::span<GF256> solution);

/// The same over the reals. The pivot is the first entry that is not zero, however small.
[[nodiscard]] int solveLinearSystemFloat(std::span<float> augmented, int n, std::span<float> solution);

}  // namespace kelm::core
