#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

/// Finding five runs in the proportions 1:1:3:1:1 of a finder pattern along a line of a binarised image.
///
/// Colours play no part. The first run may begin with the line, but the last must end before the line does.
namespace kelm {

/// How far each run may be from its share of the five: by a factor of 1.6, or of 2.4.
enum class FinderTolerance { Normal, Loose };

/// `length` pixels that lie `step` bytes apart.
struct PixelLine {
    const uint8_t* first = nullptr;
    int length = 0;
    ptrdiff_t step = 1;

    [[nodiscard]] uint8_t operator[](int i) const { return first[i * step]; }
};

/// Consecutive runs: where along their line they start, and their total length.
struct RunMatch {
    int start = 0;
    int total = 0;

    bool operator==(const RunMatch&) const = default;

    [[nodiscard]] float centre() const { return static_cast<float>(start) + static_cast<float>(total) / 2; }
    [[nodiscard]] int centrePixel() const { return start + total / 2; }
};

/// The first match in the part of `line` from pixel `from` on.
[[nodiscard]] std::optional<RunMatch> matchFinderRuns(PixelLine line, int from, FinderTolerance tolerance);

/// The first match in the part of `line` from pixel `from` on that reaches pixel `through`, in one walk.
[[nodiscard]] std::optional<RunMatch> matchFinderRunsThrough(PixelLine line, int from, int through,
                                                             FinderTolerance tolerance);

/// `matchFinderRuns` with the normal tolerance for the rows of a whole frame. It finds the ends of a row's runs once,
/// 16 pixels at a time, and then sifts 16 sets of five runs at a time.
class FinderRowMatcher {
public:
    /// Takes a row of at most 32,767 pixels.
    void setRow(std::span<const uint8_t> row);

    /// `from` must be greater than the start of the last match in this row.
    [[nodiscard]] std::optional<RunMatch> match(int from);

private:
    /// Where the runs start, followed by padding for the vector loads.
    std::vector<uint16_t> starts_;
    int runCount_ = 0;
    /// No match is left that begins before this run.
    int run_ = 0;
};

}  // namespace kelm
