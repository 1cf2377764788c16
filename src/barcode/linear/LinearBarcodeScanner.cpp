#include "barcode/linear/LinearBarcodeScanner.h"

#include <algorithm>
#include <atomic>
#include <functional>
#include <limits>

#include "barcode/linear/Code128Symbology.h"
#include "barcode/linear/Code25Symbology.h"
#include "barcode/linear/Code39Symbology.h"
#include "barcode/linear/EanUpcSymbology.h"
#include "barcode/linear/EdgeTracer.h"
#include "barcode/linear/RunCollector.h"
#include "barcode/linear/RunMatching.h"
#include "core/ThreadPool.h"
#include "math/shapes/PixelGeometry.h"

namespace kelm {
namespace {

using namespace linear;

constexpr int kLeastVotes = 3;
constexpr int kLeastRuns = 5;
/// No symbology puts more text into a line's runs than Code 128 does in code set C: two digits in six runs.
constexpr size_t kLongestText = ScanLine::kMaxRuns / 3;

Point2D swapped(Point2D p) {
    return {p.y, p.x};
}

bool decodeAnySymbology(Runs runs, LinearScanState& state, LinearText& content) {
    return EanUpcSymbology().decode(runs, state, content) || Code25Symbology().decode(runs, state, content) ||
           Code39Symbology().decode(runs, state, content) || Code128Symbology().decode(runs, state, content);
}

struct Bar {
    Point2D top;
    Point2D bottom;
};

Bar traceBar(MatrixView<uint8_t> binary, Point2D point) {
    return {traceEdge(binary, point, -1), traceEdge(binary, point, 1)};
}

/// `bar` between the line through the tops of two others and that through their bottoms.
std::optional<Bar> alignedWith(Bar bar, Bar first, Bar second) {
    const auto top = core::intersectLines16(bar.top, bar.bottom, first.top, second.top);
    const auto bottom = core::intersectLines16(bar.top, bar.bottom, first.bottom, second.bottom);
    if (!top || !bottom) return std::nullopt;
    return Bar{*top, *bottom};
}

/// The outer bars are thin and break up easily, so their height is taken from two wider ones where those tell it.
std::array<Bar, 2> traceOuterBars(MatrixView<uint8_t> binary, const SymbolPoints& points) {
    const Bar left = traceBar(binary, points.first);
    const Bar right = traceBar(binary, points.last);
    if (points.firstInner.x < 0 || points.lastInner.x < 0) return {left, right};

    const Bar firstInner = traceBar(binary, points.firstInner);
    const Bar lastInner = traceBar(binary, points.lastInner);
    const std::optional<Bar> alignedLeft = alignedWith(left, firstInner, lastInner);
    const std::optional<Bar> alignedRight = alignedWith(right, firstInner, lastInner);
    if (!alignedLeft || !alignedRight) return {left, right};
    return {*alignedLeft, *alignedRight};
}

/// Whether the outer bars, in the segment's own coordinates, bound a symbol: each runs some way along the bars, and
/// the first lies before the last at both ends. A faint bar may break up into a speck on the line that found it.
bool spansTheSymbol(Bar first, Bar last) {
    return first.top.y < first.bottom.y && last.top.y < last.bottom.y && first.top.x < last.top.x &&
           first.bottom.x < last.bottom.x;
}

// A line that crosses the bars slantwise can enter and leave the symbol through their ends, and then the light above
// and below it passes along the line for quiet zones, around a fragment that decodes. Beside an inner bar, though, the
// next bar lies within four modules, and it runs as the bar does; a quiet zone is at least seven modules wide.
constexpr int kLightSideModules = 6;

/// Whether the bar at `edge` has light beside it, towards `side` (-1 or 1), on most rows within `depth` of the line: on
/// at least half of those where the bar has an edge towards that side, the `depth` pixels past it are light. Only the
/// rows near the line are looked at, since a bar that runs into dark surroundings is traced far beyond its end.
bool isLightBeside(MatrixView<uint8_t> binary, Point2D edge, int side, int depth) {
    constexpr int kSamples = 16;
    const int top = std::max(edge.y - depth, 0);
    const MatrixView<uint8_t> band = binary.window(top, 0, 2 * depth + 1, binary.cols());
    const Bar bar = traceBar(band, {edge.x, static_cast<int16_t>(edge.y - top)});
    const uint8_t barColour = binary.unchecked(edge.y, edge.x);
    const auto isBar = [&](int y, int x) { return band.contains(y, x) && band.unchecked(y, x) == barColour; };

    int rows = 0;
    int blocked = 0;
    for (int k = 0; k <= kSamples; ++k) {
        const int y = bar.top.y + (bar.bottom.y - bar.top.y) * k / kSamples;
        int x = bar.top.x + (bar.bottom.x - bar.top.x) * k / kSamples;
        int width = 0;
        for (; width < depth && isBar(y, x + side); ++width) x += side;
        if (width == depth || !band.contains(y, x)) continue;
        ++rows;
        for (int offset = 1; offset <= depth; ++offset) {
            if (isBar(y, x + side * offset)) {
                ++blocked;
                break;
            }
        }
    }
    return 2 * blocked <= rows;
}

/// The width of a module of the symbol whose runs, a bar first, are `symbol`: the mean of a narrow bar and a narrow
/// space, each the width that a quarter of them do not exceed. Every symbology has mostly elements of one module.
int moduleWidth(Runs symbol) {
    std::array<int, ScanLine::kMaxRuns / 2> widths;
    const auto narrowOf = [&](size_t first) {
        size_t count = 0;
        for (size_t i = first; i < symbol.size(); i += 2) widths[count++] = symbol[i];
        const auto narrow = widths.begin() + count / 4;
        std::nth_element(widths.begin(), narrow, widths.begin() + count);
        return count > 0 ? *narrow : 0;
    };
    return (narrowOf(0) + narrowOf(1)) / 2;
}

/// The runs of the symbol that a symbology found on `line`.
Runs runsOf(const ScanLine& line, LinearScanState symbol) {
    const Runs runs = line.runs();
    size_t first = 0;
    for (int distance = 0; first < runs.size() && distance < symbol.position; ++first) distance += runs[first];
    size_t end = first;
    for (int distance = symbol.position; end < runs.size() && distance < symbol.endPosition; ++end) {
        distance += runs[end];
    }
    // It ends on a bar. The EAN family gives the last pixel of that as its end, not the pixel after it.
    if ((end - first) % 2 == 0 && end < runs.size()) ++end;
    return runs.subspan(first, end - first);
}

/// Whether the light before the symbol's first bar and after its last stays light along the bars, as quiet zones do.
bool hasLightSides(MatrixView<uint8_t> binary, const ScanLine& line, LinearScanState symbol) {
    const Runs runs = runsOf(line, symbol);
    const Point2D first = line.pixelAt(symbol.position);
    const Point2D last = line.pixelAt(symbol.position + totalWidth(runs) - 1);
    if (!binary.contains(first.y, first.x) || !binary.contains(last.y, last.x)) return true;

    const int depth = kLightSideModules * moduleWidth(runs);
    return isLightBeside(binary, first, -line.direction, depth) && isLightBeside(binary, last, line.direction, depth);
}

}  // namespace

LinearBarcodeScanner::LinearBarcodeScanner() {
    for (Reading& reading : readings_) reading.content.text.reserve(kLongestText);
}

LinearBarcodeScanner::Segment LinearBarcodeScanner::Segment::transposed() const {
    return {binary.transposed(), swapped(start), swapped(end), !horizontal};
}

bool LinearBarcodeScanner::scan(MatrixView<uint8_t> binary, Corners& corners) {
    constexpr int kMaxSide = std::numeric_limits<decltype(Point2D::x)>::max();
    const Segment rows = {binary.window(0, 0, kMaxSide, kMaxSide), Point2D::truncated(corners[1]),
                          Point2D::truncated(corners[3]), true};

    for (const Segment& segment : {rows, rows.transposed()}) {
        const Reading* winner = readSegment(segment);
        if (const auto refined = winner != nullptr ? refineAgreeing(segment, *winner) : std::nullopt) {
            result_ = winner->content;
            corners = *refined;
            return true;
        }
    }
    result_ = {};
    return false;
}

const LinearBarcodeScanner::Reading* LinearBarcodeScanner::readSegment(const Segment& segment) {
    // On every frame size measured, up to the largest that the recognizer takes (2560 x 1920), the workers that join
    // the lines cost the frame more time than they save it, and more processor time than the lines take on one thread.
    // So only longer lines are shared.
    constexpr size_t kLeastSharedPixels = size_t{2} * kRowCount * 2560;

    for (Reading& reading : readings_) reading.content.type = BarcodeType::None;

    // Rows are taken in order and each is read to its end, so when the voters are complete no earlier one is missing.
    std::atomic<int> nextRow = 0;
    std::atomic<int> decoded = 0;
    const auto share = [&] {
        while (decoded < kMaxVoters) {
            const int index = nextRow++;
            if (index >= kRowCount) return;
            decoded += readRow(segment, index);
        }
    };
    // No line is longer than one across the whole image.
    const int lineLength = std::max(std::min(segment.end.x - segment.start.x, segment.binary.cols()) - 1, 0);
    const size_t linePixels = size_t{2} * kRowCount * static_cast<size_t>(lineLength);
    runOnAllProcessors(std::cref(share), linePixels, kLeastSharedPixels);
    return vote();
}

int LinearBarcodeScanner::readRow(const Segment& segment, int index) {
    const int halfHeight = (segment.end.y - segment.start.y) / 2;
    const int middle = segment.start.y + halfHeight;
    const int offset = index / 2 * ((halfHeight - 1) / kRowCount + 1);
    const int row = index % 2 == 0 ? middle - 1 - offset : middle + offset;
    const int length = segment.end.x - segment.start.x - 1;
    const int leastRunsToJump = segment.horizontal ? 6 : 7;

    ScanLine rightwards;
    ScanLine leftwards;
    collectRuns(segment.binary, {{segment.start.x, row}, 1, length}, leastRunsToJump, rightwards);
    collectRuns(segment.binary, {{segment.end.x - 1, row}, -1, length}, leastRunsToJump, leftwards);

    const bool readsRightwards = decodeRuns(segment.binary, rightwards, readings_[2 * index]);
    // Unless a line jumped, the second mostly has the very runs that have just been tried both ways in vain.
    const Runs tried = rightwards.runs();
    const Runs next = leftwards.runs();
    if (!readsRightwards && std::equal(tried.begin(), tried.end(), next.begin(), next.end())) return 0;
    return static_cast<int>(readsRightwards) +
           static_cast<int>(decodeRuns(segment.binary, leftwards, readings_[2 * index + 1]));
}

bool LinearBarcodeScanner::decodeRuns(MatrixView<uint8_t> binary, ScanLine& line, Reading& reading) {
    if (line.runCount < kLeastRuns) return false;

    LinearScanState state;
    if (!decodeAnySymbology(line.runs(), state, reading.content)) {
        line.reverse();
        if (!decodeAnySymbology(line.runs(), state, reading.content)) return false;
    }
    if (!hasLightSides(binary, line, state)) {
        reading.content.type = BarcodeType::None;
        return false;
    }
    reading.points = line.symbolPoints(state);
    return true;
}

LinearBarcodeScanner::Voters LinearBarcodeScanner::voters() const {
    Voters voters;
    for (const Reading& reading : readings_) {
        if (reading.content.type != BarcodeType::None && voters.count < voters.slots.size()) {
            voters.slots[voters.count++] = &reading;
        }
    }
    return voters;
}

const LinearBarcodeScanner::Reading* LinearBarcodeScanner::vote() const {
    const Voters all = voters();
    const std::span voters = all.readings();

    const Reading* winner = nullptr;
    ptrdiff_t mostVotes = kLeastVotes - 1;
    for (const Reading* candidate : voters) {
        const auto agrees = [candidate](const Reading* voter) {
            return voter->content.text == candidate->content.text;
        };
        const ptrdiff_t votes = std::count_if(voters.begin(), voters.end(), agrees);
        if (votes > mostVotes) {
            mostVotes = votes;
            winner = candidate;
        }
    }
    return winner;
}

std::optional<LinearBarcodeScanner::Corners> LinearBarcodeScanner::refineAgreeing(const Segment& segment,
                                                                                  const Reading& winner) const {
    const Voters all = voters();
    for (const Reading* voter : all.readings()) {
        if (voter->content.text != winner.content.text) continue;
        if (const auto corners = refine(segment, voter->points)) return corners;
    }
    return std::nullopt;
}

std::optional<LinearBarcodeScanner::Corners> LinearBarcodeScanner::refine(const Segment& segment,
                                                                          const SymbolPoints& points) {
    const auto [first, last] = traceOuterBars(segment.binary, points);
    if (!spansTheSymbol(first, last)) return std::nullopt;
    const auto [bottomLeft, topLeft, topRight, bottomRight] =
        segment.horizontal
            ? std::array{first.bottom, first.top, last.top, last.bottom}
            : std::array{swapped(last.top), swapped(first.top), swapped(first.bottom), swapped(last.bottom)};
    return Corners{bottomLeft.toVector2D(), topLeft.toVector2D(), topRight.toVector2D(), bottomRight.toVector2D()};
}

}  // namespace kelm
