#include "barcode/linear/RunCollector.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <optional>

#include "barcode/linear/EdgeTracer.h"
#include "barcode/linear/RunMatching.h"
#include "core/Simd.h"

namespace kelm::linear {
namespace {

/// A run is long when it exceeds twice the sum of this many before it.
constexpr int kWindowRuns = 6;
/// A bar that leans less than this many pixels along the line counts as upright.
constexpr int kLeastLean = 10;
/// The pixels whose changes are found at once.
constexpr int kBlock = 16;

using simd::U8x16;

/// Reads one line. A position is a column, counted from the path's origin in its direction.
class RunCollector {
public:
    RunCollector(MatrixView<uint8_t> binary, LinePath path, int leastRunsToJump, ScanLine& line)
        : binary_(binary),
          path_(path),
          leastRunsToJump_(leastRunsToJump),
          line_(line),
          lastPosition_(
              std::min(path.length - 1, path.direction > 0 ? binary.cols() - 2 - path.origin.x : path.origin.x - 1)),
          row_(path.origin.y) {}

    void collect() {
        line_.origin = path_.origin;
        line_.direction = path_.direction;
        line_.runCount = 0;
        if (lastPosition_ < 1 || !isInnerRow(row_) || !binary_.contains(row_, path_.origin.x)) return;
        while (readRestOfRow() == Outcome::Jumped) {
        }
    }

private:
    enum class Outcome { GoesOn, Jumped, Ended };

    [[nodiscard]] bool isInnerRow(int row) const { return row >= 1 && row <= binary_.rows() - 2; }
    [[nodiscard]] int columnAt(int position) const { return path_.origin.x + path_.direction * position; }
    [[nodiscard]] uint8_t pixel(int row, int position) const { return binary_.unchecked(row, columnAt(position)); }

    /// Writes the positions at which the colour changes to the free part of the line's lengths, until the row ends or
    /// they are full, and gives the index after them. Changes come at random, so it does not branch on them.
    [[nodiscard]] int findChanges() {
        const ptrdiff_t stride = ptrdiff_t{path_.direction} * binary_.colStride();
        const uint8_t* pixels = &binary_.unchecked(row_, path_.origin.x);
        const int last = lastPosition_;
        int count = line_.runCount;
        int position = findChangesInBlocks(pixels, stride, runStart_ + 1, count);

        uint8_t previous = pixels[(position - 1) * stride];
        for (; position <= last && count < ScanLine::kMaxRuns; ++position) {
            const uint8_t colour = pixels[position * stride];
            line_.lengths[count] = position;
            count += static_cast<int>(colour != previous);
            previous = colour;
        }
        return count;
    }

    /// `findChanges` sixteen positions at a time, while they all lie on the path and their changes all fit. Gives the
    /// first position that it has not looked at.
    int findChangesInBlocks(const uint8_t* pixels, ptrdiff_t stride, int position, int& count) {
        const auto fits = [&] {
            return position + kBlock - 1 <= lastPosition_ && count + kBlock <= ScanLine::kMaxRuns;
        };
        if (stride == 1) {
            for (; fits(); position += kBlock)
                count = appendChanges(position, simd::changeBits(pixels + position), count);
        } else if (stride == -1) {
            // Bit 15 - i is the change at position + i, so the highest bit comes first.
            for (; fits(); position += kBlock) {
                for (uint32_t changes = simd::changeBits(pixels - position - (kBlock - 2)); changes != 0;
                     changes &= ~(0x8000'0000u >> std::countl_zero(changes))) {
                    line_.lengths[count++] = position + std::countl_zero(changes) - kBlock;
                }
            }
        } else {
            U8x16 block = U8x16{} + pixels[(position - 1) * stride];
            for (; fits(); position += kBlock) {
                const U8x16 before = block;
                block = gatherColumn(pixels, stride, position);
                // Lane i is the pixel at position + i - 1.
                const U8x16 previous = __builtin_shufflevector(before, block, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24,
                                                               25, 26, 27, 28, 29, 30);
                count = appendChanges(position, simd::laneBits(block != previous), count);
            }
        }
        return position;
    }

    /// Writes position + i for each bit i that is set, from the lowest.
    int appendChanges(int position, uint32_t changes, int count) {
        for (; changes != 0; changes &= changes - 1) line_.lengths[count++] = position + std::countr_zero(changes);
        return count;
    }

    /// Lane i is the pixel at position + i. Eight pixels at a time are put together in a word, which compilers do far
    /// better than filling the lanes one by one.
    static U8x16 gatherColumn(const uint8_t* pixels, ptrdiff_t stride, int position) {
        static_assert(std::endian::native == std::endian::little);
        const auto word = [&](int first) {
            uint64_t bytes = 0;
            for (int i = 0; i < 8; ++i) bytes |= uint64_t{pixels[(first + i) * stride]} << (8 * i);
            return bytes;
        };
        return std::bit_cast<U8x16>(simd::U64x2{word(position), word(position + 8)});
    }

    Outcome readRestOfRow() {
        const int changes = findChanges();
        int window = totalWidth(line_.runs().last(std::min(line_.runCount, kWindowRuns)));
        for (int& count = line_.runCount; count < ScanLine::kMaxRuns;) {
            const bool isLast = count == changes;
            const int length = (isLast ? lastPosition_ + 1 : line_.lengths[count]) - runStart_;

            const bool isLong = count >= leastRunsToJump_ && length > 2 * window;
            const Outcome outcome = isLong ? tryJump(2 * window + 1) : Outcome::GoesOn;
            if (outcome == Outcome::Jumped) return outcome;
            if (outcome == Outcome::Ended || isLast) {
                append(path_.length + 1 - runStart_);
                return Outcome::Ended;
            }

            window += length - (count >= kWindowRuns ? line_.lengths[count - kWindowRuns] : 0);
            append(length);
        }
        line_.runCount = 0;
        return Outcome::Ended;
    }

    void append(int length) {
        line_.jumps[line_.runCount] = {};
        line_.lengths[line_.runCount++] = length;
        runStart_ += length;
    }

    /// The way from `start` to the further end of its bar, unless the line has already moved to the other side.
    [[nodiscard]] std::optional<Point2D> traceToFurtherEnd(Point2D start) const {
        const Point2D up = traceEdge(binary_, start, -1) - start;
        const Point2D down = traceEdge(binary_, start, 1) - start;
        if (-up.y > down.y) return row_ <= path_.origin.y ? std::optional(up) : std::nullopt;
        return row_ >= path_.origin.y ? std::optional(down) : std::nullopt;
    }

    /// Whether the colour changes in up to `length` pixels from position `first` on.
    [[nodiscard]] bool changesColour(int row, int first, int length) const {
        const int last = std::min(first + length - 1, lastPosition_);
        for (int position = first; position <= last; ++position) {
            if (pixel(row, position) != pixel(row, position - 1)) return true;
        }
        return false;
    }

    /// For a run in progress that has grown to `length`. The two runs before it may be clipped by the symbol's side, so
    /// the jump leaves from the third.
    Outcome tryJump(int length) {
        const int clipped = totalWidth(line_.runs().last(2));
        const int departure = runStart_ - clipped - 1;
        if (departure < 0) return Outcome::GoesOn;

        const std::optional<Point2D> jump = traceToFurtherEnd({columnAt(departure), row_});
        if (!jump || std::abs(jump->x) < kLeastLean || std::abs(jump->y) < std::abs(jump->x)) return Outcome::GoesOn;
        const int advance = path_.direction * jump->x;
        if (runStart_ + length + advance > path_.length) return Outcome::GoesOn;

        const int row = row_ + jump->y;
        if (!isInnerRow(row)) return Outcome::Ended;
        // Without bars where the long run would be, that run is the quiet zone.
        const int landing = departure + advance + 1;
        if (!changesColour(row, landing + 1 + clipped, length)) return Outcome::GoesOn;

        recordJump(*jump);
        row_ = row;
        runStart_ = landing;
        return Outcome::Jumped;
    }

    /// Drops the two clipped runs, but not the jumps that the line made beside them.
    void recordJump(Point2D jump) {
        line_.runCount -= 2;
        Point2D* jumps = &line_.jumps[line_.runCount - 1];
        jumps[0] = jumps[0] + jumps[1] + jumps[2] + jump;
    }

    const MatrixView<uint8_t> binary_;
    const LinePath path_;
    const int leastRunsToJump_;
    ScanLine& line_;
    const int lastPosition_;  ///< The last at which a run can start.
    int row_;
    int runStart_ = 0;
};

}  // namespace

void collectRuns(MatrixView<uint8_t> binary, LinePath path, int leastRunsToJump, ScanLine& line) {
    RunCollector(binary, path, leastRunsToJump, line).collect();
}

}  // namespace kelm::linear
