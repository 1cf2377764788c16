/*
 * Looks for five neighbouring runs whose lengths fit a finder pattern, in two ways that share one
 * exact integer test. The walk along a line slides a window of six boundaries forward at each
 * colour change. The row matcher first lists where all runs of a row start, then uses a coarse
 * vector test to choose which sets get the exact one. It remembers how far it has come, so a row
 * must be set before matching, and positions must move forward.
 */
#include "barcode/qr/FinderRuns.h"

#include <algorithm>
#include <array>
#include <bit>

#include "barcode/qr/FinderCandidate.h"
#include "core/Simd.h"

namespace kelm {
namespace {

using simd::I16x8;
using simd::I8x16;
using simd::U16x8;
using simd::U8x16;

constexpr int kRuns = 5;
constexpr int kLanes = 16;

/// Where five runs start, and where the last one ends.
using RunBounds = std::array<int, kRuns + 1>;

// Cross-multiplying avoids fractions: 8/5 is the factor 1.6 and 12/5 is 2.4. For a total of 70 and
// normal tolerance, a single run may be 7 to 16 pixels long and the middle one 19 to 48.
bool hasFinderProportions(const RunBounds& bounds, FinderTolerance tolerance) {
    const int fifths = tolerance == FinderTolerance::Normal ? 8 : 12;
    const int total = bounds[kRuns] - bounds[0];
    const auto fits = [&](int run, int modules) {
        const int actual = kFinderModules * (bounds[run + 1] - bounds[run]);
        const int ideal = modules * total;
        return 5 * actual <= fifths * ideal && 5 * ideal <= fifths * actual;
    };
    return fits(2, 3) && fits(0, 1) && fits(1, 1) && fits(3, 1) && fits(4, 1);
}

RunMatch matchOver(const RunBounds& bounds) {
    return {bounds[0], bounds[kRuns] - bounds[0]};
}

/// For the eight sets of runs that begin with `starts[0]` to `starts[7]`, whether they come close to the proportions:
/// the middle run is more than a quarter of the total, and the others lie between a twelfth and a quarter.
U8x16 mayMatch(const uint16_t* starts) {
    const auto lengthOf = [=](int first, int count) {
        return simd::load<U16x8>(starts + first + count) - simd::load<U16x8>(starts + first);
    };
    const auto run = [=](int i) { return std::bit_cast<I16x8>(lengthOf(i, 1)); };
    const U16x8 total = lengthOf(0, kRuns);
    const auto quarter = std::bit_cast<I16x8>(total / 4);
    const auto twelfth = std::bit_cast<I16x8>(total / 12);
    const I16x8 shortest = simd::min(simd::min(run(0), run(1)), simd::min(run(3), run(4)));
    const I16x8 longest = simd::max(simd::max(run(0), run(1)), simd::max(run(3), run(4)));
    // This rejects nothing that the normal tolerance accepts: there a single run is between total
    // / 11.2 and total / 4.375, and the middle one at least 0.267 of the total. Widening that
    // tolerance means widening these limits too.
    return std::bit_cast<U8x16>((run(2) > quarter) & (shortest > twelfth) & (longest <= quarter));
}

}  // namespace

std::optional<RunMatch> matchFinderRuns(PixelLine line, int from, FinderTolerance tolerance) {
    return matchFinderRunsThrough(line, from, from, tolerance);
}

std::optional<RunMatch> matchFinderRunsThrough(PixelLine line, int from, int through, FinderTolerance tolerance) {
    RunBounds bounds{};
    bounds.back() = from;
    int runs = 0;
    for (int i = from + 1; i < line.length; ++i) {
        if (line[i] == line[i - 1]) continue;
        bounds = {bounds[1], bounds[2], bounds[3], bounds[4], bounds[5], i};
        // Before the fifth change the oldest bounds are still filler. A run cut off by the end of
        // the line has no change after it, so it never counts as the fifth.
        if (++runs >= kRuns && i > through && hasFinderProportions(bounds, tolerance)) return matchOver(bounds);
    }
    return std::nullopt;
}

void FinderRowMatcher::setRow(std::span<const uint8_t> row) {
    // A row has at most as many runs as pixels; the extra entries keep the vector loads of `match`
    // inside the buffer.
    starts_.resize(std::max(starts_.size(), row.size() + kLanes + kRuns));
    uint16_t* out = starts_.data();
    const auto appendStarts = [&out](size_t x, uint64_t changes) {
        for (; changes != 0; changes &= changes - 1) *out++ = static_cast<uint16_t>(x + std::countr_zero(changes));
    };

    *out++ = 0;
    // Each pixel is compared with the one before it, so the first has no test and its start is
    // entered above. The row 0 0 1 1 0 gives the starts 0, 2, 4.
    size_t x = 1;
    for (; x + 4 * kLanes <= row.size(); x += 4 * kLanes) {
        uint64_t changes = 0;
        for (int i = 0; i < 4 * kLanes; i += kLanes) changes |= uint64_t{simd::changeBits(&row[x + i])} << i;
        appendStarts(x, changes);
    }
    for (; x + kLanes <= row.size(); x += kLanes) appendStarts(x, simd::changeBits(&row[x]));
    for (; x < row.size(); ++x) {
        *out = static_cast<uint16_t>(x);
        // The position is written each time but kept only at a change, which spares a branch.
        out += row[x] != row[x - 1] ? 1 : 0;
    }
    runCount_ = static_cast<int>(out - starts_.data());
    run_ = 0;
}

std::optional<RunMatch> FinderRowMatcher::match(int from) {
    const uint16_t* starts = starts_.data();
    // A set needs the start of a sixth run to know where its fifth ends: with 7 runs, only runs 0
    // and 1 can begin one.
    const int end = runCount_ - kRuns;
    const auto matchAt = [&](int run) -> std::optional<RunMatch> {
        RunBounds bounds;
        std::copy_n(starts + run, bounds.size(), bounds.begin());
        bounds[0] = std::max(bounds[0], from);
        return hasFinderProportions(bounds, FinderTolerance::Normal) ? std::optional(matchOver(bounds)) : std::nullopt;
    };

    while (run_ < end && starts[run_ + 1] <= from) ++run_;
    if (run_ >= end) return std::nullopt;
    // The run in which the search begins counts only from there, which the sieve does not know.
    if (const std::optional<RunMatch> found = matchAt(run_)) return found;

    for (int first = run_ + 1; first < end; first += kLanes) {
        const U8x16 sieve = simd::alternateBytes<0>(mayMatch(starts + first), mayMatch(starts + first + kLanes / 2));
        for (uint32_t bits = simd::laneBits(std::bit_cast<I8x16>(sieve)); bits != 0; bits &= bits - 1) {
            // Bits come in ascending order, so the leftmost set is tried first. Sets from `end` on
            // include padding or entries of an earlier row and must not be matched.
            run_ = first + std::countr_zero(bits);
            if (run_ >= end) return std::nullopt;
            if (const std::optional<RunMatch> found = matchAt(run_)) return found;
        }
    }
    // Later calls for this row now return at once.
    run_ = end;
    return std::nullopt;
}

}  // namespace kelm
