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

/// Reads pairs of digits, the first of each in the bars and the second in the spaces, for as long as there are any.
void readPairs(Runs runs, float ratio, std::string& digits) {
    digits.clear();
    for (; runs.size() >= kPairRuns; runs = runs.subspan(kPairRuns)) {
        const unsigned wide = wideElements(runs.first(kPairRuns), ratio, 9);
        const std::optional<char> first = digitOfEvenBits(wide);
        const std::optional<char> second = digitOfEvenBits(wide >> 1);
        if (!first || !second) return;
        digits += {*first, *second};
    }
}

int leastQuietWidth(const int* start) {
    return 2 * (start[0] + start[1] + start[2] + start[3]);
}

bool isQuiet(const int* r) {
    return r[-1] >= leastQuietWidth(r);
}

bool isStop(Runs stop, float narrowBar, float narrowSpace) {
    const auto wideBar = static_cast<float>(stop[0]);
    return wideBar > (2 - kTolerance) * narrowBar && wideBar < (3 + kTolerance) * narrowBar &&
           matches(stop[1], narrowSpace) && matches(stop[2], narrowBar);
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

    readPairs(runs.subspan(start + kStartPattern.size()), bar / space, record.text);
    const size_t pairs = record.text.size() / 2;
    const size_t stop = start + kStartPattern.size() + pairs * kPairRuns;
    const size_t end = stop + kStopPattern.size();
    if (pairs == 0 || end >= runs.size()) return std::nullopt;
    if (!isStop(runs.subspan(stop), bar, space) || runs[end] < leastQuietWidth(r)) return std::nullopt;

    if (record.text.front() == '0') record.text.erase(0, 1);
    record.type = BarcodeType::Code25;
    record.moduleCount = static_cast<int>(pairs) * 2 * kDigitModules + 23;
    return end;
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
