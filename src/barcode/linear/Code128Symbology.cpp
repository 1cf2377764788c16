/*
 * Reads and draws symbols whose characters are six runs adding up to 11 modules. Reading matches a
 * start character, takes the ratio of bar to space width from it, and then decodes each following
 * character to the nearest pattern while a running width and a checksum guard the result. Values
 * pass one step late to a text builder that tracks the code set. Drawing uses the same pattern
 * table and checksum, but stays in code set B throughout.
 */
#include "barcode/linear/Code128Symbology.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "barcode/linear/BarDrawing.h"
#include "barcode/linear/Code128Table.h"
#include "barcode/linear/RunMatching.h"
#include "core/Saturate.h"

namespace kelm {
namespace {

using namespace linear;

constexpr size_t kCharacterRuns = 6;
constexpr int kCharacterModules = 11;
constexpr int kFinalBarModules = 2;
constexpr int kCheckModulus = 103;

constexpr int kFnc3 = 96;
constexpr int kShift = 98;
constexpr int kCodeC = 99;
constexpr int kCodeB = 100;
constexpr int kCodeA = 101;
constexpr int kStartA = 103;
constexpr int kStartB = 104;
constexpr int kStartC = 105;
constexpr int kStop = 106;

/// Turns the values of a symbol's characters into its text.
class TextBuilder {
public:
    TextBuilder(int startValue, std::string& text) : text_(text), set_(static_cast<CodeSet>(startValue - kStartA)) {
        text_.clear();
    }

    void add(int value) {
        const CodeSet set = std::exchange(shifted_, false) ? otherSet() : set_;
        const bool afterFnc4 = std::exchange(afterFnc4_, false);

        // This test comes first because in set C the values 96 to 99 are digit pairs, while in A
        // and B they are controls.
        if (set == CodeSet::C && value < kCodeB) {
            addDigits(value);
        } else if (value < kFnc3) {
            // Value 33 is 'A' in both sets. Value 65 is 'a' in set B but character 1 in set A.
            addCharacter(set == CodeSet::A && value >= 64 ? value - 64 : value + 32);
        } else if ((set == CodeSet::A && value == kCodeA) || (set == CodeSet::B && value == kCodeB)) {
            addFnc4(afterFnc4);
        } else {
            control(value);
        }
    }

private:
    enum class CodeSet { A, B, C };

    [[nodiscard]] CodeSet otherSet() const { return set_ == CodeSet::A ? CodeSet::B : CodeSet::A; }

    void addDigits(int pair) {
        text_ += static_cast<char>('0' + pair / 10);
        text_ += static_cast<char>('0' + pair % 10);
        invertNext_ = false;
    }

    void addCharacter(int ascii) {
        // The two flags cancel out: once the upper half is in force, a single FNC4 takes one
        // character from the lower half.
        text_ += static_cast<char>(extended_ != invertNext_ ? ascii + 128 : ascii);
        invertNext_ = false;
    }

    // One FNC4 takes the next character from the other half of the byte range; two in a row change halves for good.
    void addFnc4(bool isSecond) {
        if (isSecond) extended_ = !extended_;
        // `afterFnc4_` lasts for one value only, whereas `invertNext_` outlives a shift or a
        // change of set and waits for the next text.
        invertNext_ = afterFnc4_ = !isSecond;
    }

    void control(int value) {
        switch (value) {
            case kShift: shifted_ = true; break;
            case kCodeA: set_ = CodeSet::A; break;
            case kCodeB: set_ = CodeSet::B; break;
            case kCodeC: set_ = CodeSet::C; break;
            default: break;  // FNC1 to FNC3 carry no text.
        }
    }

    std::string& text_;
    CodeSet set_;
    bool shifted_ = false;
    bool extended_ = false;
    bool invertNext_ = false;
    bool afterFnc4_ = false;
};

struct StartCharacter {
    int value;
    float ratio;
};

bool isQuiet(const int* r) {
    // The space before must be wider than two thirds of the character. For a character 22 pixels
    // wide that takes at least 15 pixels, as 45 > 44. The run before `r` must exist.
    return 3 * r[-1] > 2 * (r[0] + r[1] + r[2] + r[3] + r[4] + r[5]);
}

std::optional<StartCharacter> readStart(Runs character) {
    const auto bars = static_cast<float>(alternateSum(character, 0));
    const auto spaces = static_cast<float>(alternateSum(character, 1));
    for (int value = kStartA; value <= kStartC; ++value) {
        const Code128Pattern& pattern = kCode128Patterns[value];
        const auto barModules = static_cast<float>(pattern[0] + pattern[2] + pattern[4]);
        // Bars and spaces are scaled separately, so printing that thickens all bars does not spoil
        // the match. If 4 bar modules measure 12 pixels and 7 space modules 14, the widths are 3
        // and 2 and the ratio is 1.5.
        const std::array moduleWidths = {bars / barModules, spaces / (kCharacterModules - barModules)};

        size_t k = 0;
        while (k < kCharacterRuns && matches(character[k], moduleWidths[k % 2], pattern[k])) ++k;
        if (k == kCharacterRuns) return StartCharacter{value, moduleWidths[0] / moduleWidths[1]};
    }
    return std::nullopt;
}

// No pattern is too far off to be taken: widths of 11 modules in all differ from any pattern by at most 22 modules.
// The steady width of the characters and the check character refuse a misread.
int nearestValue(Runs character, float ratio) {
    const auto widths = inModules<kCharacterRuns>(character, 1, ratio, kCharacterModules);
    int nearest = 0;
    double least = std::numeric_limits<double>::infinity();
    for (int value = 0; value <= kStop; ++value) {
        const double distance = patternDistance(widths, kCode128Patterns[value]);
        if (distance < least) {
            least = distance;
            nearest = value;
        }
    }
    return nearest;
}

std::optional<size_t> readSymbol(Runs runs, size_t start, LinearText& record) {
    const std::optional<StartCharacter> first = readStart(runs.subspan(start, kCharacterRuns));
    if (!first) return std::nullopt;

    // The builder clears the record's text at once, so a failed read can leave part of a text
    // there. The type and module count are set only on success.
    TextBuilder builder(first->value, record.text);
    int runningWidth = totalWidth(runs.subspan(start, kCharacterRuns));
    int checksum = first->value;
    int count = 0;
    // A character is held back until the next shows that it is not the check character.
    int held = 0;
    // The strict comparison leaves one run after the character, which is the final bar if the
    // character is STOP.
    for (size_t i = start + kCharacterRuns; i + kCharacterRuns < runs.size(); i += kCharacterRuns, ++count) {
        const Runs character = runs.subspan(i, kCharacterRuns);
        const int width = totalWidth(character);
        // At a width of 33 a difference of up to 5 passes. Averaging lets the width drift
        // gradually along the symbol.
        if (std::abs(width - runningWidth) >= width / 6 + 1) break;
        runningWidth = (runningWidth + width) / 2;

        const int value = nearestValue(character, first->ratio);
        // At STOP, `held` is the check character and `checksum` covers everything before it. Start
        // B followed by value 33 needs (104 + 33) mod 103 = 34.
        if (value == kStop && held == checksum && !record.text.empty()) {
            record.type = BarcodeType::Code128;
            // `count` includes the check character; the other four are START, STOP and the two
            // quiet zones.
            record.moduleCount = (count + 4) * kCharacterModules + kFinalBarModules;
            return i + kCharacterRuns + 1;
        }
        // This also ends the read at a STOP whose check character did not agree.
        if (value >= kStartA) break;

        if (count > 0) {
            // The held value was read one pass earlier, so `count` is its position counted from 1,
            // which is its weight.
            checksum = (checksum + count * held) % kCheckModulus;
            builder.add(held);
        }
        held = value;
    }
    return std::nullopt;
}

bool isInSetB(uint8_t byte) {
    return byte >= 32 && byte <= 127;
}

}  // namespace

bool Code128Symbology::decode(Runs runs, LinearScanState& state, LinearText& record) const {
    // START, one character of data, the check character and STOP, with the final bar: 25 runs.
    constexpr size_t kLeastRuns = 4 * kCharacterRuns + 1;
    return readFirstSymbol<isQuiet>(runs, kLeastRuns, state, record,
                                    [&](size_t start) { return readSymbol(runs, start, record); });
}

int Code128Symbology::moduleCount(size_t textLength) const {
    // START, the check character, STOP and two quiet zones are each as wide as a character.
    return saturateCast<int>((textLength + 5) * kCharacterModules + kFinalBarModules);
}

bool Code128Symbology::drawBars(LinearText& record, std::span<uint8_t> row) const {
    const std::string& text = record.text;
    // The module count is stored even if drawing is then refused, but the row is not touched until
    // every check has passed.
    record.moduleCount = moduleCount(text.size());
    const auto layout = BarLayout::centred(row.size(), record.moduleCount);
    // isInSetB takes an unsigned byte, so bytes from 128 up are refused even where char is signed.
    // The values below therefore stay within 0 to 95.
    if (!layout || text.empty() || !std::all_of(text.begin(), text.end(), isInSetB)) return false;

    BarPainter painter(row, *layout, kCharacterModules);
    painter.add(kCode128Patterns[kStartB]);
    size_t checksum = kStartB;
    for (size_t i = 0; i < text.size(); ++i) {
        const auto value = static_cast<size_t>(text[i] - ' ');
        painter.add(kCode128Patterns[value]);
        checksum += (i + 1) * value;
    }
    painter.add(kCode128Patterns[checksum % kCheckModulus]);
    painter.add(kCode128Patterns[kStop]);
    // Every pattern has an even number of elements, so each character starts with a bar and this
    // last element is a bar too.
    painter.add(kFinalBarModules);

    record.cellWidth = kCharacterModules * layout->moduleWidth;
    return true;
}

}  // namespace kelm
