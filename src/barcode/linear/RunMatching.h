#pragma once

#include <array>
#include <cmath>
#include <numeric>
#include <optional>

#include "barcode/linear/LinearSymbology.h"

/// What the decoders of the linear symbologies have in common.
///
/// Ink and blur widen bars at the cost of spaces. Each decoder therefore measures, on elements of known width, the
/// `ratio` of a bar's module to a space's, and multiplies the spaces of the characters by it.
namespace kelm::linear {

/// How far a width may be from what it should be, in modules.
inline constexpr float kTolerance = 0.5f;

/// Whether `width` is that of an element of `modules` modules.
[[nodiscard]] inline bool matches(int width, float moduleWidth, int modules = 1) {
    return std::abs(static_cast<float>(width) - static_cast<float>(modules) * moduleWidth) < kTolerance * moduleWidth;
}

[[nodiscard]] inline int totalWidth(Runs runs) {
    return std::accumulate(runs.begin(), runs.end(), 0);
}

/// The sum of every second run, beginning with `runs[first]`.
[[nodiscard]] inline int alternateSum(Runs runs, size_t first) {
    int sum = 0;
    for (size_t i = first; i < runs.size(); i += 2) sum += runs[i];
    return sum;
}

/// The first and the last run of a line are cut short by its ends, so they say nothing against a quiet zone.
[[nodiscard]] inline bool hasWholeRunBefore(size_t start) {
    return start >= 2;
}

/// Whether a whole run follows the symbol whose last run is `end - 1`.
[[nodiscard]] inline bool hasWholeRunAfter(Runs runs, size_t end) {
    return end + 2 <= runs.size();
}

/// For symbologies of two widths: bit k is set when element k is wider than `1 / parts` of the whole character, which
/// begins with a bar.
[[nodiscard]] inline unsigned wideElements(Runs character, float ratio, int parts) {
    const float width =
        static_cast<float>(alternateSum(character, 0)) + static_cast<float>(alternateSum(character, 1)) * ratio;
    const int wholePixels = static_cast<int>(width) / parts;
    const std::array limits = {static_cast<float>(wholePixels), static_cast<float>(wholePixels) / ratio};

    unsigned mask = 0;
    for (size_t k = 0; k < character.size(); ++k) {
        mask |= static_cast<unsigned>(static_cast<float>(character[k]) > limits[k % 2]) << k;
    }
    return mask;
}

/// For symbologies of several widths: a character's elements in modules, of which it has `modules` in all.
template <size_t N>
[[nodiscard]] std::array<double, N> inModules(Runs character, size_t firstSpace, float ratio, int modules) {
    std::array<double, N> widths;
    for (size_t k = 0; k < N; ++k) widths[k] = character[k] * (k % 2 == firstSpace ? double{ratio} : 1.0);
    const double scale = modules / std::accumulate(widths.begin(), widths.end(), 0.0);
    for (double& width : widths) width *= scale;
    return widths;
}

/// The sum of absolute differences.
template <size_t N>
[[nodiscard]] double patternDistance(const std::array<double, N>& widths, const std::array<uint8_t, N>& pattern) {
    double sum = 0;
    for (size_t k = 0; k < N; ++k) sum += std::abs(widths[k] - pattern[k]);
    return sum;
}

/// Tries a symbol of at least `leastRuns` runs at every run in turn, and finishes `state` and `record` for the first
/// that reads and has text before its first zero byte. `readAt(start)` fills the record and gives the index after the
/// symbol's last bar, or nothing.
///
/// Nearly every start is a false one, so those with a whole run before them must first pass `IsQuiet(r)`: a few integer
/// operations on `r[0]`, `r[1]`, … that tell whether `r[-1]` can be the quiet zone.
template <bool (*IsQuiet)(const int*), typename ReadAt>
[[nodiscard]] bool readFirstSymbol(Runs runs, size_t leastRuns, LinearScanState& state, LinearText& record,
                                   ReadAt readAt) {
    for (size_t start = 0; start + leastRuns <= runs.size(); ++start) {
        if (hasWholeRunBefore(start) && !IsQuiet(&runs[start])) [[likely]] {
            continue;
        }
        const std::optional<size_t> end = readAt(start);
        if (!end) continue;
        // A zero byte ends the text, so a symbol whose text begins with one has none.
        if (const size_t zero = record.text.find('\0'); zero != std::string::npos) record.text.resize(zero);
        if (record.text.empty()) continue;
        state = {totalWidth(runs.first(start)), totalWidth(runs.first(*end))};
        return true;
    }
    record.text.clear();
    return false;
}

}  // namespace kelm::linear
