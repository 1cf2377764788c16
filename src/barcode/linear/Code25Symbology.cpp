#include "barcode/linear/Code25Symbology.h"

#include <algorithm>

#include "barcode/linear/BarDrawing.h"
#include "barcode/linear/RunMatching.h"
#include "core/Saturate.h"

namespace kelm {
namespace {

using namespace linear;

constexpr std::array<uint8_t, 4> kStartPattern = {1, 1, 1, 1};
constexpr std::array<uint8_t, 3> kStopPattern = {3, 1, 1};
constexpr size_t kPairRuns = 10;
constexpr int kDigitModules = 9;
constexpr int kQuietModules = 9;

/// Bit k is set when element k of the digit is wide.
constexpr std::array<uint8_t, 10> kDigitMasks = {0b01100, 0b10001, 0b10010, 0b00011, 0b10100,
                                                 0b00101, 0b00110, 0b11000, 0b01001, 0b01010};

/// The digit whose elements are the even bits of `wide`.
std::optional<char> digitOfEvenBits(unsigned wide) {
    unsigned mask = 0;
    for (size_t k = 0; k < kPairRuns / 2; ++k) mask |= (wide >> 2 * k & 1) << k;
    const auto found = std::find(kDigitMasks.begin(), kDigitMasks.end(), mask);
    if (found == kDigitMasks.end()) return std::nullopt;
    return static_cast<char>('0' + (found - kDigitMasks.begin()));
}

/// The mean narrow bar and the mean narrow space of the elements seen so far.
class NarrowWidths {
public:
    void add(int width, bool isBar) {
        Mean& mean = isBar ? bars_ : spaces_;
        mean.sum += width;
        ++mean.count;
    }

    [[nodiscard]] float bar() const { return bars_.value(); }
    [[nodiscard]] float space() const { return spaces_.value(); }
    [[nodiscard]] int barCount() const { return bars_.count; }

private:
    struct Mean {
        int sum = 0;
        int count = 0;
        [[nodiscard]] float value() const { return static_cast<float>(sum) / static_cast<float>(count); }
    };
    Mean bars_;
    Mean spaces_;
};

/// Reads pairs of digits, the first of each in the bars and the second in the spaces, for as long as there are any,
/// and adds their narrow elements to `narrow`.
void readPairs(Runs runs, float ratio, std::string& digits, NarrowWidths& narrow) {
    digits.clear();
    for (; runs.size() >= kPairRuns; runs = runs.subspan(kPairRuns)) {
        const unsigned wide = wideElements(runs.first(kPairRuns), ratio, 9);
        const std::optional<char> first = digitOfEvenBits(wide);
        const std::optional<char> second = digitOfEvenBits(wide >> 1);
        if (!first || !second) return;
        digits += {*first, *second};
        for (size_t k = 0; k < kPairRuns; ++k) {
            if ((wide >> k & 1) == 0) narrow.add(runs[k], k % 2 == 0);
        }
    }
}

int leastQuietWidth(const int* start) {
    return 2 * (start[0] + start[1] + start[2] + start[3]);
}

bool isQuiet(const int* r) {
    return r[-1] >= leastQuietWidth(r);
}

/// The stop's narrow elements must match those of the whole symbol, and its wide bar must be wider than 1.5 narrow bars
/// of the start. Below 2 pixels a module the start's narrow bars may take a single pixel, so once three pairs have
/// been read, their narrow bars measure the module better: the wide bar must then be narrower than 3.5 of the start's
/// or of the whole symbol's narrow bars, whichever are wider, and otherwise than 3.5 of the start's. One or two pairs
/// are what a line through the smeared bars of another symbol finds.
bool isStop(Runs stop, float startBar, const NarrowWidths& narrow) {
    constexpr int kLeastBarsToMeasure = 2 + 3 * 3;
    const float moduleBar = narrow.barCount() >= kLeastBarsToMeasure ? std::max(startBar, narrow.bar()) : startBar;
    const auto wideBar = static_cast<float>(stop[0]);
    return wideBar > (2 - kTolerance) * startBar && wideBar < (3 + kTolerance) * moduleBar &&
           matches(stop[1], narrow.space()) && matches(stop[2], narrow.bar());
}

/// The index after the stop of the pairs and the stop that follow the start at `start`, read with `ratio`.
std::optional<size_t> readPairsAndStop(Runs runs, size_t start, float ratio, LinearText& record) {
    // At 2 pixels a module one pixel more or less is half a module, so the stop is held to the narrow elements of the
    // whole symbol, not of the start alone.
    NarrowWidths narrow;
    for (size_t k = 0; k < kStartPattern.size(); ++k) narrow.add(runs[start + k], k % 2 == 0);
    readPairs(runs.subspan(start + kStartPattern.size()), ratio, record.text, narrow);

    const size_t pairs = record.text.size() / 2;
    const size_t stop = start + kStartPattern.size() + pairs * kPairRuns;
    const size_t end = stop + kStopPattern.size();
    if (pairs == 0 || end >= runs.size()) return std::nullopt;
    const float startBar = static_cast<float>(runs[start] + runs[start + 2]) / 2;
    if (!isStop(runs.subspan(stop), startBar, narrow) || runs[end] < leastQuietWidth(&runs[start])) {
        return std::nullopt;
    }
    return end;
}

// Nothing but its quiet zones tells a whole symbol from a part of one, so not even the ends of a line excuse them.
std::optional<size_t> readSymbol(Runs runs, size_t start, LinearText& record) {
    const int* r = &runs[start];
    if (start == 0 || !isQuiet(r)) return std::nullopt;

    const float bar = static_cast<float>(r[0] + r[2]) / 2;
    const float space = static_cast<float>(r[1] + r[3]) / 2;
    if (!matches(r[0], bar) || !matches(r[1], space) || !matches(r[2], bar) || !matches(r[3], space)) {
        return std::nullopt;
    }

    // At 1.5 to 2.5 pixels a module the start's elements take 1, 2 or 3 pixels each, so its ratio can be 1.5 or 2 where
    // the symbol's is near 1, and then the wide spaces pass for narrow ones. So pairs that do not end in a stop under
    // the ratio are read once more without it.
    const float ratio = bar / space;
    std::optional<size_t> end = readPairsAndStop(runs, start, ratio, record);
    if (!end && ratio != 1) end = readPairsAndStop(runs, start, 1, record);
    if (!end) return std::nullopt;

    const size_t pairs = record.text.size() / 2;
    if (record.text.front() == '0') record.text.erase(0, 1);
    record.type = BarcodeType::Code25;
    record.moduleCount = static_cast<int>(pairs) * 2 * kDigitModules + 23;
    return *end;
}

void paintPair(BarPainter& painter, char first, char second) {
    for (size_t k = 0; k < kPairRuns / 2; ++k) {
        for (const char digit : {first, second}) painter.add(elementModules((kDigitMasks[digit - '0'] >> k & 1) != 0));
    }
}

}  // namespace

bool Code25Symbology::decode(Runs runs, LinearScanState& state, LinearText& record) const {
    constexpr size_t kLeastRuns = kStartPattern.size() + kPairRuns + kStopPattern.size();
    return readFirstSymbol<isQuiet>(runs, kLeastRuns, state, record,
                                    [&](size_t start) { return readSymbol(runs, start, record); });
}

int Code25Symbology::moduleCount(size_t textLength) const {
    // The start and the stop together are as wide as a digit.
    const size_t paddedLength = textLength + textLength % 2;
    return saturateCast<int>((paddedLength + 1) * kDigitModules + kQuietModules + kQuietModules);
}

bool Code25Symbology::drawBars(LinearText& record, std::span<uint8_t> row) const {
    const std::string& text = record.text;
    record.moduleCount = moduleCount(text.size());
    const auto layout = BarLayout::centred(row.size(), record.moduleCount);
    if (!layout || !isNumber(text)) return false;

    BarPainter painter(row, *layout, kQuietModules);
    painter.add(kStartPattern);
    const size_t unpaired = text.size() % 2;
    if (unpaired != 0) paintPair(painter, '0', text[0]);
    for (size_t i = unpaired; i < text.size(); i += 2) paintPair(painter, text[i], text[i + 1]);
    painter.add(kStopPattern);

    record.cellWidth = kDigitModules * layout->moduleWidth;
    return true;
}

}  // namespace kelm
