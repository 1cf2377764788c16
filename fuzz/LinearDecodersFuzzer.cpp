// The decoders of the linear symbologies on lists of runs. A flag chooses where the runs come from:
// - bytes, each a run of 1 to 256 pixels;
// - a symbol that a symbology draws: a byte chooses the type, one the pixels to a module and the rest the text, and
//   after it come pairs of a run's index and a change to its width.
// Every symbology reads the runs, forwards and backwards. What it reads must lie on the line and have text, and an
// undamaged symbol with text must read.

#include <algorithm>
#include <string>
#include <vector>

#include "FuzzInput.h"
#include "barcode/linear/BarDrawing.h"
#include "barcode/linear/RunMatching.h"
#include "support/LinearSymbologies.h"

namespace kelm::fuzz {
namespace {

using enum BarcodeType;
using test::symbologyOf;

constexpr BarcodeType kDrawnTypes[] = {Ean8, Ean13, UpcA, UpcE, Code25, Code39, Code128};
constexpr size_t kMaxRuns = 512;
constexpr int kMaxTextLength = 40;
constexpr int kMaxPixelsPerModule = 4;
constexpr int kMarginModules = 10;

std::vector<int> runsOfBytes(FuzzInput& input) {
    std::vector<int> runs;
    for (const uint8_t byte : input.bytes(kMaxRuns)) runs.push_back(1 + byte);
    return runs;
}

/// A text for the type: digits for EAN and UPC, printable ASCII for Code 39 and anything for Code 128.
std::string textFor(BarcodeType type, FuzzInput& input) {
    const int length = input.between(0, kMaxTextLength);
    std::string text;
    for (const uint8_t byte : input.bytes(length)) {
        switch (type) {
            case Code39: text += static_cast<char>(' ' + byte % 95); break;
            case Code128: text += static_cast<char>(byte); break;
            default: text += static_cast<char>('0' + byte % 10); break;
        }
    }
    return text;
}

/// The runs of a drawn row between two dark ones, so that its quiet zones are whole runs; empty when the text cannot
/// be drawn. Some symbologies draw less quiet zone than they read, so a light margin widens it, as paper does.
std::vector<int> drawnRuns(const LinearText& text, int pixelsPerModule) {
    LinearText record = text;
    const LinearSymbology& symbology = symbologyOf(record.type);
    std::vector<uint8_t> row(static_cast<size_t>(symbology.moduleCount(record.text.size())) * pixelsPerModule + 2);
    if (!symbology.drawBars(record, std::span(row).subspan(1, row.size() - 2))) return {};
    row.front() = row.back() = linear::kBlack;

    std::vector<int> runs = {1};
    for (size_t x = 1; x < row.size(); ++x) {
        if (row[x] == row[x - 1]) {
            ++runs.back();
        } else {
            runs.push_back(1);
        }
    }
    runs[1] += kMarginModules * pixelsPerModule;
    runs[runs.size() - 2] += kMarginModules * pixelsPerModule;
    return runs;
}

void damage(std::vector<int>& runs, FuzzInput& input) {
    while (!input.empty() && !runs.empty()) {
        const auto index = static_cast<size_t>(input.between(0, static_cast<int>(runs.size()) - 1));
        runs[index] = std::max(1, runs[index] + input.between(-8, 7));
    }
}

bool readsSafely(const LinearSymbology& symbology, Runs runs) {
    LinearScanState state{-1, -1};
    LinearText record{.text = "(unread)"};
    if (!symbology.decode(runs, state, record)) {
        require(record.text.empty(), "a line without a symbol leaves no text");
        return false;
    }
    require(0 <= state.position && state.position < state.endPosition && state.endPosition <= linear::totalWidth(runs),
            "a symbol that is read lies on its line");
    require(!record.text.empty() && record.text.find('\0') == std::string::npos, "a symbol that is read has text");
    require(record.type != None && record.moduleCount > 0, "a symbol that is read has a type and a width");
    return true;
}

/// Whether any symbology reads the runs one way or the other.
bool readsEitherWay(std::vector<int> runs) {
    bool read = false;
    for (const BarcodeType family : {Ean13, Code25, Code39, Code128}) {
        read |= readsSafely(symbologyOf(family), runs);
        std::reverse(runs.begin(), runs.end());
        read |= readsSafely(symbologyOf(family), runs);
        std::reverse(runs.begin(), runs.end());
    }
    return read;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput input(data, size);
    if (!input.flag()) {
        readsEitherWay(runsOfBytes(input));
        return 0;
    }

    LinearText text{.type = input.oneOf(kDrawnTypes)};
    const int pixelsPerModule = input.between(1, kMaxPixelsPerModule);
    text.text = textFor(text.type, input);
    std::vector<int> runs = drawnRuns(text, pixelsPerModule);
    if (runs.empty()) return 0;
    if (input.empty()) {
        // Code 39 reads "%U" as a zero byte, which ends the text.
        const bool readsEmpty = text.text.starts_with('\0') || (text.type == Code39 && text.text.starts_with("%U"));
        require(readsEitherWay(runs) || readsEmpty, "a drawn symbol with text reads");
        return 0;
    }
    damage(runs, input);
    readsEitherWay(runs);
    return 0;
}

}  // namespace kelm::fuzz
