#include "barcode/linear/EanUpcSymbology.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "barcode/linear/EanUpcEncodation.h"
#include "barcode/linear/RunMatching.h"

namespace kelm {
namespace {

using namespace linear;

constexpr int kQuietModules = 7;

/// A symbol's runs by their purpose. UPC-E has no middle guard and no right half.
struct SymbolRuns {
    Runs startGuard;
    Runs left;
    Runs middleGuard;
    Runs right;
    Runs endGuard;

    SymbolRuns(const EanFormat& format, Runs runs) {
        const auto take = [&runs](size_t count) { return std::exchange(runs, runs.subspan(count)).first(count); };
        startGuard = take(kEanEdgeGuardRuns);
        left = take(format.leftDigits * kEanDigitRuns);
        middleGuard = take(format.rightDigits > 0 ? kEanMiddleGuardRuns : 0);
        right = take(format.rightDigits * kEanDigitRuns);
        endGuard = runs;
    }
};

struct ModuleWidths {
    float bar;
    float space;
};

bool isEdgeGuard(const int* guard) {
    const int bars = guard[0] + guard[2];
    return guard[1] <= bars && bars <= 4 * guard[1];
}

// The true test needs the modules, and so all the guards. But no element of a guard is 3/2 of its module wide.
bool mayBeQuiet(const int* r) {
    return 3 * r[-1] > 2 * kQuietModules * std::min(std::max(r[0], r[2]), r[1]);
}

bool hasGuardProportions(const SymbolRuns& symbol) {
    if (!isEdgeGuard(symbol.startGuard.data())) return false;

    const bool isUpcE = symbol.middleGuard.empty();
    const Runs guard = isUpcE ? symbol.endGuard : symbol.middleGuard;
    const int spaces = alternateSum(guard, 0);
    const int bars = alternateSum(guard, 1);
    if (isUpcE) return spaces < 2 * bars && bars < 2 * spaces;
    return spaces <= 3 * bars && 3 * bars <= 4 * spaces && isEdgeGuard(symbol.endGuard.data());
}

/// The mean bar and the mean space of the guards, if all their elements match them.
std::optional<ModuleWidths> measureGuards(const SymbolRuns& symbol) {
    if (!hasGuardProportions(symbol)) return std::nullopt;

    // A half has an even number of runs, so the guards on their own still alternate, from a bar to a bar.
    std::array<int, 2 * kEanEdgeGuardRuns + kEanMiddleGuardRuns> elements;
    size_t count = 0;
    for (const Runs guard : {symbol.startGuard, symbol.middleGuard, symbol.endGuard}) {
        for (const int width : guard) elements[count++] = width;
    }
    const Runs guards(elements.data(), count);
    const size_t spaceCount = count / 2;
    const ModuleWidths widths = {static_cast<float>(alternateSum(guards, 0)) / static_cast<float>(spaceCount + 1),
                                 static_cast<float>(alternateSum(guards, 1)) / static_cast<float>(spaceCount)};
    for (size_t k = 0; k < count; ++k) {
        if (!matches(guards[k], k % 2 == 0 ? widths.bar : widths.space)) return std::nullopt;
    }
    return widths;
}

bool hasQuietZones(Runs runs, size_t start, size_t end, ModuleWidths widths) {
    const int limit = static_cast<int>(kQuietModules * std::min(widths.bar, widths.space));
    return (!hasWholeRunBefore(start) || runs[start - 1] > limit) &&
           (!hasWholeRunAfter(runs, end) || runs[end] > limit);
}

// Each digit is scaled to its own width before it is matched, so only this tells that the digits are of the guards'
// modules at all. A Code 39 symbol of four characters, for one, has the runs of an EAN-13 symbol and often its guards.
bool spansItsModules(const EanFormat& format, Runs symbol, ModuleWidths widths) {
    constexpr float kWidthTolerance = 0.25f;
    const float expected = static_cast<float>(format.modules()) * (widths.bar + widths.space) / 2;
    return std::abs(static_cast<float>(totalWidth(symbol)) - expected) < kWidthTolerance * expected;
}

bool hasPlausibleDigitRuns(const SymbolRuns& symbol) {
    constexpr int kWidthSpread = 16;
    int smallest = std::numeric_limits<int>::max();
    int largest = 0;
    for (const Runs half : {symbol.left, symbol.right}) {
        for (const int width : half) {
            smallest = std::min(smallest, width);
            largest = std::max(largest, width);
        }
    }
    return largest < kWidthSpread * smallest;
}

struct Digit {
    int value = 0;
    bool inSetG = false;
};

struct DigitMatch {
    Digit best;
    /// When even the best pattern is not the digit.
    bool failed = false;
    /// A later candidate that fits just as well.
    std::optional<Digit> tied;
};

// Ink that spreads widens each bar by as much as it narrows each space, which the ratio undoes only for elements of one
// module. Below 4 pixels a module the nearest pattern is then often another digit, and some such numbers pass the check
// digit. From an edge to the next edge of its kind, across a bar and a space, the spread cancels: a pattern that such a
// distance contradicts by a whole module is not the digit.
bool hasEdgeDistancesOf(Runs digit, const EanDigitPattern& pattern) {
    const float module = static_cast<float>(totalWidth(digit)) / kEanDigitModules;
    for (size_t k = 0; k + 2 < kEanDigitRuns; ++k) {
        const auto measured = static_cast<float>(digit[k] + digit[k + 1]);
        if (std::abs(measured - module * static_cast<float>(pattern[k] + pattern[k + 1])) >= module) return false;
    }
    return true;
}

// By its widths, no pattern is too far off to be taken: the distances between like edges, the parity pattern and the
// check digit refuse a symbol.
DigitMatch matchDigit(Runs digit, bool inLeftHalf, float ratio) {
    constexpr double kTieTolerance = 1e-6;
    const auto widths = inModules<kEanDigitRuns>(digit, inLeftHalf ? 0 : 1, ratio, kEanDigitModules);

    DigitMatch match;
    double least = std::numeric_limits<double>::infinity();
    const auto consider = [&](Digit candidate) {
        const double distance = patternDistance(widths, eanDigitPattern(candidate.value, candidate.inSetG));
        if (std::abs(distance - least) <= kTieTolerance) {
            match.tied = candidate;
        } else if (distance < least) {
            least = distance;
            match = {candidate, false, std::nullopt};
        }
    };
    for (int value = 0; value < 10; ++value) {
        consider({value, false});
        if (inLeftHalf) consider({value, true});
    }
    const auto fits = [digit](const Digit& candidate) {
        return hasEdgeDistancesOf(digit, eanDigitPattern(candidate.value, candidate.inSetG));
    };
    if (match.tied && !fits(*match.tied)) match.tied.reset();
    if (!fits(match.best)) {
        if (!match.tied) return {match.best, true, std::nullopt};
        match = {*match.tied, false, std::nullopt};
    }
    return match;
}

/// The digit that a parity pattern carries: its place in `table`.
std::optional<int> carriedBy(unsigned parity, std::span<const uint8_t> table) {
    const auto found = std::find(table.begin(), table.end(), parity);
    if (found == table.end()) return std::nullopt;
    return static_cast<int>(found - table.begin());
}

bool endsInCheckDigit(std::string_view number) {
    return number.back() == eanCheckDigit(number.substr(0, number.size() - 1));
}

/// Adds what the parity pattern carries to the digits that were read, and verifies the number.
bool completeNumber(const EanFormat& format, unsigned parity, std::string& text) {
    if (format.type == BarcodeType::UpcE) {
        const std::optional<int> carried = carriedBy(parity, kUpcEParities);
        if (!carried) return false;
        const auto numberSystem = static_cast<char>('0' + *carried / 10);
        const auto checkDigit = static_cast<char>('0' + *carried % 10);
        if (eanCheckDigit(expandedUpcE(numberSystem, text)) != checkDigit) return false;
        text.insert(0, 1, numberSystem).push_back(checkDigit);
        return true;
    }

    if (parity != 0) {
        const std::optional<int> leadingDigit = carriedBy(parity, kEan13Parities);
        if (!leadingDigit || format.type != BarcodeType::Ean13) return false;
        text.insert(0, 1, static_cast<char>('0' + *leadingDigit));
    }
    return endsInCheckDigit(text);
}

/// Tries the ways to settle the ties, the tied candidate first and the earlier digit slowest, until a number verifies.
/// One tie is all that the check settles: in EAN and UPC-A a single digit read as another always breaks the check
/// digit, and one read in the other number set the parity pattern. Of the 2^k numbers that k ties give, wrong ones may
/// pass.
bool resolveDigits(const EanFormat& format, std::span<const DigitMatch> digits, std::string& text) {
    constexpr ptrdiff_t kMostTies = 1;
    const auto ties = std::count_if(digits.begin(), digits.end(), [](const DigitMatch& match) { return match.tied; });
    if (ties > kMostTies) return false;
    for (unsigned choices = 0; choices < 1U << ties; ++choices) {
        text.clear();
        unsigned parity = 0;
        auto tiesLeft = ties;
        for (const DigitMatch& match : digits) {
            const bool takeTied = match.tied && (choices >> --tiesLeft & 1) == 0;
            const Digit digit = takeTied ? *match.tied : match.best;
            if (text.size() < format.leftDigits) parity = parity << 1 | static_cast<unsigned>(digit.inSetG);
            text += static_cast<char>('0' + digit.value);
        }
        if (completeNumber(format, parity, text)) return true;
    }
    return false;
}

using DigitMatches = std::array<DigitMatch, kEan13.digits()>;

/// False when a digit fails.
bool matchDigits(const EanFormat& format, const SymbolRuns& symbol, float ratio, DigitMatches& digits) {
    size_t count = 0;
    for (const Runs half : {symbol.left, symbol.right}) {
        for (size_t i = 0; i < half.size(); i += kEanDigitRuns, ++count) {
            digits[count] = matchDigit(half.subspan(i, kEanDigitRuns), count < format.leftDigits, ratio);
            if (digits[count].failed) return false;
        }
    }
    return true;
}

bool hasTies(std::span<const DigitMatch> digits) {
    return std::any_of(digits.begin(), digits.end(), [](const DigitMatch& match) { return match.tied.has_value(); });
}

// Guards whose ink spread differs from that of the digits give a ratio that spoils them, so a symbol whose digits do
// not all match under it is read once more without one. The ratio undoes a spread only for elements of one module: at
// 2 pixels a module, half a pixel of spread gives the guards a ratio of 1.5 or more, which makes the wider spaces far
// too wide, and the digits come out as others that the parity or the check digit refuses. So a symbol whose digits
// match under the ratio but make no number that verifies is read without it too; the check digit has then refused one
// number already, so it is not also left to settle a tie among the digits read without the ratio. Edges within pixels
// can make even a true ratio spoil digits: at 2.5 pixels a module, bars of one module may take 3 pixels and spaces 2.
// Where the digits then make another number that verifies than they make without the ratio, neither is believed.
bool readDigits(const EanFormat& format, const SymbolRuns& symbol, float ratio, std::string& text) {
    DigitMatches digits;
    const auto readWith = [&](float r, std::string& number) {
        return matchDigits(format, symbol, r, digits) &&
               resolveDigits(format, std::span(digits).first(format.digits()), number);
    };
    if (!matchDigits(format, symbol, ratio, digits)) return readWith(1, text);
    const auto symbolDigits = std::span(digits).first(format.digits());
    if (!resolveDigits(format, symbolDigits, text)) {
        return ratio != 1 && matchDigits(format, symbol, 1, digits) && !hasTies(symbolDigits) &&
               resolveDigits(format, symbolDigits, text);
    }
    std::string plain;  // Thirteen digits at most, which a string holds without allocating.
    return ratio == 1 || !readWith(1, plain) || plain == text;
}

std::optional<size_t> readSymbol(const EanFormat& format, Runs runs, size_t start, LinearText& record) {
    const size_t end = start + format.runs();
    const SymbolRuns symbol(format, runs.subspan(start, format.runs()));
    const std::optional<ModuleWidths> widths = measureGuards(symbol);
    if (!widths || !hasQuietZones(runs, start, end, *widths) || !hasPlausibleDigitRuns(symbol) ||
        !spansItsModules(format, runs.subspan(start, format.runs()), *widths)) {
        return std::nullopt;
    }
    if (!readDigits(format, symbol, widths->bar / widths->space, record.text)) return std::nullopt;

    record.type = record.text.size() == kUpcA.textLength ? BarcodeType::UpcA : format.type;
    record.moduleCount = format.modules();
    return end;
}

}  // namespace

bool EanUpcSymbology::decode(Runs runs, LinearScanState& state, LinearText& record) const {
    for (const EanFormat& format : {kEan8, kEan13, kUpcE}) {
        const auto readAt = [&](size_t start) { return readSymbol(format, runs, start, record); };
        if (readFirstSymbol<mayBeQuiet>(runs, format.runs(), state, record, readAt)) {
            --state.endPosition;  // This family ends on its last pixel, not after it.
            return true;
        }
    }
    return false;
}

UpcEExpansion EanUpcSymbology::expandUpcE(LinearText& record) {
    if (record.type != BarcodeType::UpcE) return UpcEExpansion::WrongType;
    std::string_view digits = record.text;
    char numberSystem = '0';
    if (digits.size() == kUpcE.textLength + 1) {
        numberSystem = digits.front();
        digits.remove_prefix(1);
    }
    if (digits.size() != kUpcE.textLength) return UpcEExpansion::WrongLength;

    record.text = expandedUpcE(numberSystem, digits) + digits.back();
    record.type = BarcodeType::UpcA;
    return UpcEExpansion::Done;
}

}  // namespace kelm
