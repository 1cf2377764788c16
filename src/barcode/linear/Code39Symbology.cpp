#include "barcode/linear/Code39Symbology.h"

#include <algorithm>
#include <string_view>

#include "barcode/linear/BarDrawing.h"
#include "barcode/linear/RunMatching.h"
#include "core/Saturate.h"

namespace kelm {
namespace {

using namespace linear;

constexpr size_t kCharacterRuns = 9;
/// From one character to the next, over the gap between them.
constexpr size_t kPitchRuns = kCharacterRuns + 1;
constexpr int kPitchModules = 17;
constexpr int kGapModules = 2;

constexpr std::string_view kAlphabet = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ-. $/+%*";
constexpr char kStartStop = '*';

/// Bit k is set when element k of the character is wide.
constexpr std::array<uint16_t, kAlphabet.size()> kCharacterMasks = {
    0b001011000, 0b100001001, 0b100001100, 0b000001101, 0b100011000,  // 0 to 4
    0b000011001, 0b000011100, 0b101001000, 0b001001001, 0b001001100,  // 5 to 9
    0b100100001, 0b100100100, 0b000100101, 0b100110000, 0b000110001,  // A to E
    0b000110100, 0b101100000, 0b001100001, 0b001100100, 0b001110000,  // F to J
    0b110000001, 0b110000100, 0b010000101, 0b110010000, 0b010010001,  // K to O
    0b010010100, 0b111000000, 0b011000001, 0b011000100, 0b011010000,  // P to T
    0b100000011, 0b100000110, 0b000000111, 0b100010010, 0b000010011,  // U to Y
    0b000010110, 0b101000010, 0b001000011, 0b001000110, 0b000101010,  // Z - . space $
    0b010001010, 0b010100010, 0b010101000, 0b001010010,               // / + % *
};

/// In full ASCII, `shift` and the letters from `first` to `last` stand for the codes from `code` on.
struct ShiftedRange {
    char shift;
    char first;
    char last;
    int code;
};

constexpr std::array<ShiftedRange, 15> kFullAscii = {{
    {'+', 'A', 'Z', 'a'},
    {'$', 'A', 'Z', 1},
    {'/', 'A', 'L', '!'},
    {'/', 'O', 'O', '/'},
    {'/', 'Z', 'Z', ':'},
    {'%', 'A', 'E', 27},
    {'%', 'F', 'J', ';'},
    {'%', 'K', 'O', '['},
    {'%', 'P', 'T', '{'},
    {'%', 'U', 'U', 0},
    {'%', 'V', 'V', '@'},
    {'%', 'W', 'W', '`'},
    {'%', 'X', 'X', 127},
    {'%', 'Y', 'Y', 127},
    {'%', 'Z', 'Z', 127},
}};

std::optional<char> fullAsciiOf(char shift, char letter) {
    for (const ShiftedRange& range : kFullAscii) {
        if (shift == range.shift && letter >= range.first && letter <= range.last) {
            return static_cast<char>(range.code + (letter - range.first));
        }
    }
    return std::nullopt;
}

/// Replaces the pairs from left to right. What a pair gives is never the shift of another.
void resolveFullAscii(std::string& text) {
    size_t length = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const std::optional<char> resolved = i + 1 < text.size() ? fullAsciiOf(text[i], text[i + 1]) : std::nullopt;
        text[length++] = resolved.value_or(text[i]);
        if (resolved) ++i;
    }
    text.resize(length);
}

/// The sum of the three narrow bars of the start character.
int narrowBars(const int* start) {
    return start[0] + start[2] + start[8];
}

/// The sum of its three narrow spaces.
int narrowSpaces(const int* start) {
    return start[3] + start[5] + start[7];
}

bool isQuiet(const int* r) {
    return r[-1] > 2 * (narrowBars(r) + narrowSpaces(r));
}

std::optional<char> readCharacter(Runs character, float ratio) {
    const auto found = std::find(kCharacterMasks.begin(), kCharacterMasks.end(), wideElements(character, ratio, 8));
    if (found == kCharacterMasks.end()) return std::nullopt;
    return kAlphabet[found - kCharacterMasks.begin()];
}

/// The ratio of bar to space, if these are the runs of a start character.
std::optional<float> readStart(const int* r) {
    const float bar = static_cast<float>(narrowBars(r)) / 3;
    const float space = static_cast<float>(narrowSpaces(r)) / 3;
    if (!matches(r[0], bar) || !matches(r[2], bar) || !matches(r[8], bar)) return std::nullopt;
    if (!matches(r[3], space) || !matches(r[5], space) || !matches(r[7], space)) return std::nullopt;

    // Wide elements of only two modules pass for narrow above, so a cut symbol could start at a data character.
    const float ratio = bar / space;
    if (readCharacter({r, kCharacterRuns}, ratio) != kStartStop) return std::nullopt;
    return ratio;
}

/// Reads the characters from run `first` on, and gives the index after the stop character.
std::optional<size_t> readCharacters(Runs runs, size_t first, float ratio, std::string& text) {
    text.clear();
    for (size_t i = first; i + kCharacterRuns <= runs.size(); i += kPitchRuns) {
        const std::optional<char> character = readCharacter(runs.subspan(i, kCharacterRuns), ratio);
        if (!character) break;
        if (character == kStartStop) return i + kCharacterRuns;
        text += *character;
    }
    return std::nullopt;
}

int modulesFor(size_t characters) {
    // With the start, the stop and two quiet zones, less the gap after the stop.
    return saturateCast<int>((characters + 4) * kPitchModules - kGapModules);
}

std::optional<size_t> readSymbol(Runs runs, size_t start, LinearText& record) {
    const int* r = &runs[start];
    const std::optional<float> ratio = readStart(r);
    if (!ratio) return std::nullopt;

    const std::optional<size_t> end = readCharacters(runs, start + kPitchRuns, *ratio, record.text);
    if (!end || record.text.empty()) return std::nullopt;
    if (hasWholeRunAfter(runs, *end) && runs[*end] < narrowBars(r) + narrowSpaces(r)) return std::nullopt;

    record.type = BarcodeType::Code39;
    record.moduleCount = modulesFor(record.text.size());
    resolveFullAscii(record.text);
    return end;
}

bool isDrawable(char character) {
    return character != kStartStop && kAlphabet.find(character) != std::string_view::npos;
}

void paintCharacter(BarPainter& painter, char character) {
    const unsigned wide = kCharacterMasks[kAlphabet.find(character)];
    for (size_t k = 0; k < kCharacterRuns; ++k) painter.add(elementModules((wide >> k & 1) != 0));
    painter.add(kGapModules);
}

}  // namespace

bool Code39Symbology::decode(Runs runs, LinearScanState& state, LinearText& record) const {
    constexpr size_t kLeastRuns = 2 * kPitchRuns + kCharacterRuns;
    return readFirstSymbol<isQuiet>(runs, kLeastRuns, state, record,
                                    [&](size_t start) { return readSymbol(runs, start, record); });
}

int Code39Symbology::moduleCount(size_t textLength) const {
    return modulesFor(textLength);
}

bool Code39Symbology::drawBars(LinearText& record, std::span<uint8_t> row) const {
    const std::string& text = record.text;
    record.moduleCount = moduleCount(text.size());
    const auto layout = BarLayout::centred(row.size(), record.moduleCount);
    if (!layout || text.empty() || !std::all_of(text.begin(), text.end(), isDrawable)) return false;

    BarPainter painter(row, *layout, kPitchModules);
    paintCharacter(painter, kStartStop);
    for (const char character : text) paintCharacter(painter, character);
    paintCharacter(painter, kStartStop);

    record.cellWidth = kPitchModules * layout->moduleWidth;
    return true;
}

}  // namespace kelm
