#include "barcode/linear/LinearSymbology.h"

#include <algorithm>
#include <numeric>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "barcode/linear/Code128Symbology.h"
#include "barcode/linear/Code128Table.h"
#include "barcode/linear/Code25Symbology.h"
#include "barcode/linear/Code39Symbology.h"
#include "barcode/linear/EanUpcSymbology.h"
#include "support/LinearSamples.h"
#include "support/LinearSymbologies.h"

namespace kelm {
namespace {

using enum BarcodeType;
using test::symbologyOf;
using Widths = std::vector<int>;

constexpr const char* kUnread = "(unread)";

// The modules of each element, typed from the standards.
constexpr const char* kEan13 = "111 3211 1123 1114 1411 3121 1222 11111 1411 1411 1411 3112 1411 2221 111";
constexpr const char* kUpcA = "111 3211 1411 1114 3211 3211 3211 11111 2122 3112 2221 1132 1231 2122 111";
constexpr const char* kUpcE = "111 2311 2122 1321 2212 1114 2221 111111";
constexpr const char* kCode25 = "1111 1311313113 1333111131 311";
constexpr const char* kCode39 = "131131311 2 311113113 2 131131311";
constexpr const char* kCode128 = "211214 111323 131123 411131 2331112";

struct TypedSymbol {
    BarcodeType type;
    const char* text;
    const char* elements;
};

constexpr TypedSymbol kTypedSymbols[] = {
    {Ean13, "4006381333931", kEan13}, {UpcA, "036000291452", kUpcA}, {UpcE, "04252614", kUpcE},
    {Code25, "123", kCode25},         {Code39, "A", kCode39},        {Code128, "AB", kCode128},
};

/// The runs of elements given as digits, with `spread` pixels moved from each space to each bar.
Widths widthsOf(std::string_view elements, int scale = 1, int spread = 0) {
    Widths widths;
    for (const char digit : elements) {
        if (digit != ' ') widths.push_back((digit - '0') * scale + (widths.size() % 2 == 0 ? spread : -spread));
    }
    return widths;
}

Widths between(Widths before, const Widths& symbol, const Widths& after) {
    before.insert(before.end(), symbol.begin(), symbol.end());
    before.insert(before.end(), after.begin(), after.end());
    return before;
}

Widths framed(const Widths& symbol) {
    return between({3, 200}, symbol, {200, 3});
}

template <typename Pixels>
Widths runsOf(const Pixels& pixels) {
    Widths runs;
    for (size_t i = 0; i < pixels.size(); ++i) {
        if (i == 0 || pixels[i] != pixels[i - 1]) runs.push_back(0);
        ++runs.back();
    }
    return runs;
}

std::string textOf(BarcodeType type, const Widths& runs) {
    LinearScanState state;
    LinearText record;
    record.text = "stale";
    if (symbologyOf(type).decode(runs, state, record)) return record.text;
    EXPECT_EQ(record.text, "");
    return kUnread;
}

/// The runs of the narrowest row that holds the symbol, quiet zones included; none when it is refused.
Widths drawnRuns(BarcodeType type, const std::string& text) {
    LinearText record{type, text};
    std::vector<uint8_t> row(symbologyOf(type).moduleCount(text.size()));
    return symbologyOf(type).drawBars(record, row) ? runsOf(row) : Widths();
}

/// The Code 128 symbol of a start value and data values.
Widths code128Of(Widths values, int checkError = 0) {
    int checksum = values[0] + checkError;
    for (size_t i = 1; i < values.size(); ++i) checksum += static_cast<int>(i) * values[i];
    values.insert(values.end(), {checksum % 103, 106});
    Widths widths;
    for (const int value : values) {
        widths.insert(widths.end(), linear::kCode128Patterns[value].begin(), linear::kCode128Patterns[value].end());
    }
    widths.push_back(2);
    return framed(widths);
}

/// Five elements of which the two wide ones, weighted 1, 2, 4, 7 and 0, add up to the digit, or to 11 for 0.
Widths twoOfFive(int digit) {
    constexpr int kWeights[] = {1, 2, 4, 7, 0};
    Widths widths(5, 1);
    for (int i = 0; i < 5; ++i) {
        for (int j = 0; j < i; ++j) {
            if ((kWeights[i] + kWeights[j]) % 11 == digit) widths[i] = widths[j] = 3;
        }
    }
    return widths;
}

TEST(LinearSymbology, ReadsTheSymbolsOfOtherEncoders) {
    for (const auto& [type, text, modules] : test::kLinearSamples) {
        LinearScanState state;
        LinearText record;
        EXPECT_TRUE(symbologyOf(type).decode(framed(runsOf(std::string_view(modules))), state, record)) << text;
        EXPECT_EQ(record.text, text);
        EXPECT_EQ(record.type, type) << text;
    }
}

TEST(LinearSymbology, TellsTheModulesAndTheExtentOfASymbol) {
    const struct {
        BarcodeType type;
        const char* elements;
        int moduleCount;
        int width;
    } cases[] = {{Ean13, kEan13, 95, 189},  {UpcA, kUpcA, 95, 189},    {UpcE, kUpcE, 51, 101},
                 {Code25, kCode25, 59, 90}, {Code39, kCode39, 83, 98}, {Code128, kCode128, 79, 114}};
    for (const auto& [type, elements, moduleCount, width] : cases) {
        SCOPED_TRACE(barcodeTypeName(type));
        LinearScanState state;
        LinearText record;
        ASSERT_TRUE(symbologyOf(type).decode(framed(widthsOf(elements, 2)), state, record));
        EXPECT_EQ(record.moduleCount, moduleCount);
        EXPECT_EQ(state.position, 203);
        EXPECT_EQ(state.endPosition, 203 + width);
    }
}

TEST(LinearSymbology, CompensatesBarsThatSpreadOrShrink) {
    for (const auto& [type, text, elements] : kTypedSymbols) {
        for (const int spread : {-1, 0, 1}) EXPECT_EQ(textOf(type, framed(widthsOf(elements, 8, spread))), text);
    }
    EXPECT_EQ(textOf(Ean13, framed(widthsOf(kEan13, 10, 2))), "4006381333931");
}

TEST(LinearSymbology, NeedsItsQuietZones) {
    const struct {
        BarcodeType type;
        const char* elements;
        int before;
        int after;
    } cases[] = {{Ean13, kEan13, 15, 15},
                 {UpcE, kUpcE, 15, 15},
                 {Code25, kCode25, 16, 16},
                 {Code39, kCode39, 25, 12},
                 {Code128, kCode128, 15, 1}};
    for (const auto& [type, elements, before, after] : cases) {
        SCOPED_TRACE(barcodeTypeName(type));
        const Widths symbol = widthsOf(elements, 2);
        EXPECT_NE(textOf(type, between({9, before}, symbol, {after, 9})), kUnread);
        EXPECT_EQ(textOf(type, between({9, before - 1}, symbol, {after, 9})), kUnread);
        EXPECT_EQ(textOf(type, between({9, before}, symbol, {std::max(after - 1, 1), 9})) == kUnread, after > 1);

        // The ends of the line excuse them, except for 2 of 5.
        EXPECT_EQ(textOf(type, between({1}, symbol, {after})) == kUnread, type == Code25);
        EXPECT_EQ(textOf(type, between({before}, symbol, {1})) == kUnread, type == Code25);
        EXPECT_EQ(textOf(type, between({}, symbol, {after})) == kUnread, type == Code25);
        EXPECT_EQ(textOf(type, between({before}, symbol, {})) == kUnread, type == Code25);
    }
}

TEST(LinearSymbology, ReadsNothingFromACutSymbol) {
    for (const auto& [type, text, modules] : test::kLinearSamples) {
        const Widths symbol = runsOf(std::string_view(modules));
        for (auto cut = symbol.begin() + 1; cut != symbol.end(); ++cut) {
            EXPECT_EQ(textOf(type, between({50}, {symbol.begin(), cut}, {})), kUnread) << text;
            EXPECT_EQ(textOf(type, between({}, {cut, symbol.end()}, {50})), kUnread) << text;
        }
    }
}

TEST(LinearSymbology, DrawsTheElementsOfTheStandards) {
    EXPECT_EQ(drawnRuns(Ean13, "4006381333930"), between({7}, widthsOf(kEan13), {10}));
    EXPECT_EQ(drawnRuns(UpcA, "036000291452"), between({7}, widthsOf(kUpcA), {3}));
    EXPECT_EQ(drawnRuns(UpcE, "4252610"), between({7}, widthsOf(kUpcE), {12}));
    EXPECT_EQ(drawnRuns(Ean8, "91821439"),
              between({7}, runsOf(std::string_view(test::kLinearSamples[0].modules)), {3}));
    EXPECT_EQ(drawnRuns(Code25, "123"), between({9}, widthsOf(kCode25), {9}));
    EXPECT_EQ(drawnRuns(Code25, "0123"), drawnRuns(Code25, "123"));
    EXPECT_EQ(drawnRuns(Code39, "A"), between({17}, widthsOf(kCode39), {17}));
    EXPECT_EQ(drawnRuns(Code128, "AB"), between({11}, widthsOf(kCode128), {11}));
}

TEST(LinearSymbology, CentresWholePixelModulesInTheRow) {
    LinearText record{Code128, "AB"};
    std::vector<uint8_t> row(3 * 79 + 9);
    ASSERT_TRUE(Code128Symbology().drawBars(record, row));
    EXPECT_EQ(runsOf(row), between({4 + 33}, widthsOf(kCode128, 3), {33 + 5}));
    EXPECT_EQ(row[0], 255);
    EXPECT_EQ(row[37], 0);
    EXPECT_EQ(record.moduleCount, 79);
    EXPECT_EQ(record.cellWidth, 33);
}

TEST(LinearSymbology, RefusesWhatItCannotDraw) {
    const std::pair<BarcodeType, const char*> cases[] = {
        {Code128, ""},       {Code128, "a\n"},        {Code128, "\xe9"},
        {Code39, ""},        {Code39, "a"},           {Code39, "A*B"},
        {Code25, ""},        {Code25, "12x"},         {Ean8, "12345"},
        {Ean8, "123456789"}, {Ean13, "400638133393"}, {Ean13, "x006381333931"},
        {UpcA, ""},          {UpcE, "04252614"},      {UpcE, "425261x"},
        {QR, "12345670"}};
    for (const auto& [type, text] : cases) EXPECT_EQ(drawnRuns(type, text), Widths()) << text;

    for (const BarcodeType type : {Ean8, Code25, Code39, Code128}) {
        const LinearSymbology& symbology = symbologyOf(type);
        LinearText record{type, "01234565"};
        const int width = symbology.moduleCount(8);
        std::vector<uint8_t> pixels(static_cast<size_t>(width) * 2);
        EXPECT_TRUE(symbology.draw(record, {width, 2}, pixels));
        EXPECT_FALSE(symbology.draw(record, {width - 1, 2}, pixels));
        EXPECT_FALSE(symbology.draw(record, {width, 3}, pixels));
        EXPECT_FALSE(symbology.draw(record, {width, 0}, pixels));
    }
}

/// The rows of a drawn image: '|' for the bars, ' ' for white and '-' for anything else.
std::string rowKinds(BarcodeType type, const std::string& text, int height) {
    const int width = symbologyOf(type).moduleCount(text.size());
    LinearText record{type, text};
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * height, 7);
    EXPECT_TRUE(symbologyOf(type).draw(record, {width, height}, pixels));

    std::string kinds;
    for (auto row = pixels.begin(); row != pixels.end(); row += width) {
        kinds += std::equal(row, row + width, pixels.begin()) ? '|'
                 : std::count(row, row + width, 255) == width ? ' '
                                                              : '-';
    }
    return kinds;
}

TEST(LinearSymbology, LeavesRoomForTheTextBelowTheBars) {
    EXPECT_EQ(rowKinds(Code128, "AB", 33), std::string(13, '|') + std::string(20, ' '));
    EXPECT_EQ(rowKinds(Code128, "AB", 32), std::string(32, '|'));
    EXPECT_EQ(rowKinds(Code39, "AB", 3), "|||");
    EXPECT_EQ(rowKinds(UpcA, "036000291452", 26), "||||||||||||||--|||||     ");
    EXPECT_EQ(rowKinds(Ean8, "01234565", 25), "|||||||||||||--||||||||||");
    EXPECT_EQ(rowKinds(Ean13, "4006381333931", 4), "||||");
}

TEST(EanUpcSymbology, ReadsBackEveryParityPattern) {
    for (char digit = '0'; digit <= '9'; ++digit) {
        const std::string number = digit + std::string("12345678901");
        EXPECT_EQ(textOf(Ean13, drawnRuns(Ean13, number + '0')).substr(0, digit == '0' ? 11 : 12),
                  number.substr(digit == '0' ? 1 : 0));
        const std::string shortNumber = digit + std::string("23456");
        EXPECT_EQ(textOf(UpcE, drawnRuns(UpcE, shortNumber + '0')).substr(0, 7), '0' + shortNumber);
    }
    EXPECT_EQ(textOf(UpcE, framed(widthsOf("111 1132 2122 1321 2122 4111 1222 111111"))), "14252611");
}

TEST(EanUpcSymbology, RefusesAWrongCheckDigitOrParity) {
    for (const char* elements : {
             "111 3211 1123 1114 1411 3121 1222 11111 1411 1411 1411 3112 1411 2122 111",
             "111 3211 1411 1114 3211 3211 3211 11111 2122 3112 2221 1132 1231 2221 111",
             "111 1123 1411 1114 3211 3211 3211 11111 2122 3112 2221 1132 1231 2122 111",
             "111 3211 2221 2122 1141 11111 1132 1231 1114 1231 111",
             "111 2311 2122 1321 2212 1114 2122 111111",
         }) {
        EXPECT_EQ(textOf(Ean13, framed(widthsOf(elements))), kUnread) << elements;
    }
}

TEST(EanUpcSymbology, SettlesAnAmbiguousDigitByTheCheckDigit) {
    // Half way between 1 and 2, in place of a 2 and of a 1; then between L 3 and G 5, of the other parity.
    const std::pair<int, Widths> cases[] = {{32, {4, 3, 4, 3}}, {40, {4, 3, 4, 3}}, {7, {2, 7, 3, 2}}};
    for (const auto& [firstRun, widths] : cases) {
        Widths symbol = widthsOf(kUpcA, 2);
        std::copy(widths.begin(), widths.end(), symbol.begin() + firstRun);
        EXPECT_EQ(textOf(UpcA, framed(symbol)), "036000291452") << firstRun;
    }
}

TEST(EanUpcSymbology, RefusesMoreThanOneAmbiguousDigit) {
    // Half way between 0 and 1 in the first digit, and between 0 and 9 in the fifth. One of them alone the check digit
    // settles. With both it would have to choose among four numbers, of which 136090291452 passes it as well.
    const Widths zeroOrOne = {10, 8, 6, 4};
    const Widths zeroOrNine = {12, 6, 4, 6};
    const struct {
        bool first;
        bool fifth;
        const char* text;
    } cases[] = {{true, false, "036000291452"}, {false, true, "036000291452"}, {true, true, kUnread}};
    for (const auto& [first, fifth, text] : cases) {
        Widths symbol = widthsOf(kUpcA, 2);
        if (first) std::copy(zeroOrOne.begin(), zeroOrOne.end(), symbol.begin() + 3);
        if (fifth) std::copy(zeroOrNine.begin(), zeroOrNine.end(), symbol.begin() + 19);
        EXPECT_EQ(textOf(UpcA, framed(symbol)), text) << first << fifth;
    }
}

TEST(EanUpcSymbology, RefusesDigitRunsSixteenTimesApart) {
    Widths symbol = widthsOf(kUpcA, 4);
    symbol[5] = 2;
    EXPECT_EQ(textOf(UpcA, framed(symbol)), "036000291452");
    symbol[5] = 1;
    EXPECT_EQ(textOf(UpcA, framed(symbol)), kUnread);
}

TEST(EanUpcSymbology, RefusesASymbolNarrowerThanItsGuardsMakeIt) {
    // A row of the Code 39 symbol "OESS", drawn at 3 pixels per module with edges halfway through pixels, read from
    // right to left. Four characters have as many runs as EAN-13, and the narrow elements pass for its guards; the
    // wide ones are only twice as wide. Each digit, scaled to its own width, then matched some pattern, and the twelve
    // digits passed for 101142757002, although the row is barely 3/4 as wide as 95 modules of the guards.
    const Widths code39 = {4, 3, 5, 4, 5, 4, 2, 6, 4, 2, 4, 5, 6, 4, 2, 4, 5, 4, 2, 4, 2, 7, 5, 4, 2, 4, 6, 2, 4, 3,
                           2, 4, 3, 6, 5, 4, 2, 4, 5, 4, 2, 7, 2, 4, 5, 4, 2, 4, 5, 4, 2, 4, 5, 4, 5, 4, 3, 5, 4};
    EXPECT_EQ(textOf(Ean13, framed(code39)), kUnread);
}

TEST(EanUpcSymbology, RefusesDigitsThatTheDistancesBetweenLikeEdgesContradict) {
    // A row of the EAN-13 symbol 5979879474500 at 3 pixels per module with edges halfway through pixels, read from
    // right to left: each bar a pixel wider and each space a pixel narrower, but unevenly. Scaled by the guards' ratio,
    // several digits came nearest to others, and the row passed for 3445470922976.
    const Widths spread = {4, 2, 4, 2, 4,  5, 10, 2, 4, 5, 10, 2, 10, 5, 4, 5, 10, 2, 4, 5,
                           4, 8, 4, 5, 10, 2, 4,  2, 4, 2, 4,  2, 10, 2, 4, 5, 6,  4, 8, 4,
                           8, 4, 5, 4, 9,  2, 4,  5, 4, 8, 4,  5, 7,  2, 4, 8, 4,  2, 4};
    const std::string text = textOf(Ean13, framed(spread));
    EXPECT_TRUE(text == kUnread || text == "5979879474500") << text;
}

TEST(EanUpcSymbology, BelievesNoNumberThatOnlyTheGuardsRatioMakes) {
    // A row of the EAN-13 symbol 9043758891460 at 2.5 pixels per module with edges within pixels, as binarised: bars of
    // one module are 3 pixels wide and spaces 2. Scaled by that ratio, two digits came nearest to others, and the row
    // passed for 6043218891460; read without it, it gives the true number.
    const Widths row = {3, 2, 3, 7, 5, 3, 2, 5, 8, 2, 3, 2, 3, 10, 2, 3, 7, 3, 5, 3, 7, 5,  2, 3, 5, 2, 8, 2, 3, 2,
                        3, 2, 3, 5, 2, 8, 7, 3, 2, 5, 5, 5, 5, 3,  2, 3, 7, 5, 3, 2, 3, 10, 7, 5, 3, 2, 3, 2, 3};
    const std::string text = textOf(Ean13, framed(row));
    EXPECT_TRUE(text == kUnread || text == "9043758891460") << text;
}

TEST(EanUpcSymbology, ReadsTheDigitsWithoutTheGuardsRatioWhenItSpoilsThem) {
    // Guard bars a pixel wider and guard spaces a pixel narrower than the digits' elements of 4 pixels: scaled by the
    // guards' ratio, several digits contradict the distances between their like edges.
    Widths symbol = widthsOf(kEan13, 4);
    for (const auto& [first, count] : {std::pair{0, 3}, {27, 5}, {56, 3}}) {
        for (int k = first; k < first + count; ++k) symbol[k] += k % 2 == 0 ? 1 : -1;
    }
    EXPECT_EQ(textOf(Ean13, framed(symbol)), "4006381333931");
}

TEST(EanUpcSymbology, ReadsTheDigitsWithoutTheGuardsRatioWhenTheyMakeNoNumberUnderIt) {
    // The UPC-A symbol 136830953770 at 2.2 pixels per module, each bar half a pixel wider and each space half a pixel
    // narrower, with its edges rounded to pixels. The guards give a ratio of 1.39, under which every digit matches some
    // pattern, but the parity and the check digit refuse what they make.
    const Widths row = {3, 2, 2, 4, 5, 4, 3, 2, 9, 2, 2, 2, 3, 1, 10, 1, 5, 2, 7, 2, 9, 2, 2, 7, 4, 2, 3, 2, 2, 2,
                        3, 1, 7, 2, 3, 4, 2, 4, 7, 2, 3, 8, 3, 2, 2,  6, 3, 4, 3, 6, 2, 4, 7, 4, 3, 2, 2, 2, 3};
    EXPECT_EQ(textOf(UpcA, framed(row)), "136830953770");
}

TEST(EanUpcSymbology, LeavesNoTieToTheCheckDigitOnceItRefusedTheNumberUnderTheGuardsRatio) {
    // A row of the EAN-8 symbol 77398055 at 1.5 pixels per module with edges within pixels. Under the guards' ratio
    // the digits make no number that verifies; without it one digit ties, and the check digit would pass 37798055,
    // whose first and third digits are swapped.
    const Widths row = {2, 1, 2, 1, 5, 2, 2, 2, 4, 2, 3, 2, 5, 2, 2, 4, 2, 1, 3, 1, 2, 1,
                        2, 1, 2, 3, 2, 4, 5, 2, 2, 1, 2, 3, 5, 1, 2, 2, 5, 1, 2, 1, 2};
    const std::string text = textOf(Ean8, framed(row));
    EXPECT_TRUE(text == kUnread || text == "77398055") << text;
}

TEST(EanUpcSymbology, ExpandsUpcE) {
    const std::pair<const char*, const char*> cases[] = {{"04252614", "042100005264"}, {"4252614", "042100005264"},
                                                         {"14252611", "142100005261"}, {"01234531", "012300000451"},
                                                         {"01234543", "012340000053"}, {"01234565", "012345000065"}};
    for (const auto& [text, expanded] : cases) {
        LinearText record{UpcE, text};
        EXPECT_EQ(EanUpcSymbology::expandUpcE(record), UpcEExpansion::Done);
        EXPECT_EQ(record.text, expanded);
        EXPECT_EQ(record.type, UpcA);
        EXPECT_EQ(EanUpcSymbology::expandUpcE(record), UpcEExpansion::WrongType);
    }
    LinearText tooShort{UpcE, "425261"};
    EXPECT_EQ(EanUpcSymbology::expandUpcE(tooShort), UpcEExpansion::WrongLength);
}

TEST(Code25Symbology, DrawsAndReadsEveryDigitByItsWeights) {
    for (int digit = 0; digit < 10; ++digit) {
        Widths symbol = {1, 1, 1, 1};
        for (int k = 0; k < 5; ++k) symbol.insert(symbol.end(), {twoOfFive(digit)[k], twoOfFive(9 - digit)[k]});
        const Widths runs = between({9}, symbol, {3, 1, 1, 9});
        const std::string text = std::to_string(10 * digit + 9 - digit);
        EXPECT_EQ(drawnRuns(Code25, text), runs);
        EXPECT_EQ(textOf(Code25, runs), text);
    }
    EXPECT_EQ(textOf(Code25, drawnRuns(Code25, "0007")), "007");
}

/// The runs of an interleaved 2 of 5 symbol of digit pairs, with the widths in pixels of its narrow and wide bars and
/// spaces.
Widths code25Of(const Widths& start, const std::vector<std::pair<int, int>>& pairs, int narrowBar, int wideBar,
                int narrowSpace, int wideSpace, const Widths& stop) {
    Widths symbol = start;
    for (const auto& [first, second] : pairs) {
        for (int k = 0; k < 5; ++k) {
            symbol.push_back(twoOfFive(first)[k] == 3 ? wideBar : narrowBar);
            symbol.push_back(twoOfFive(second)[k] == 3 ? wideSpace : narrowSpace);
        }
    }
    symbol.insert(symbol.end(), stop.begin(), stop.end());
    return framed(symbol);
}

TEST(Code25Symbology, ReadsThePairsWithoutTheStartsRatioWhenTheyMakeNoSymbolUnderIt) {
    // At 2 pixels per module the start's narrow spaces may take 1 pixel and its bars 2: a ratio of 2, under which the
    // wide bars of 5 pixels count as narrow.
    EXPECT_EQ(textOf(Code25, code25Of({2, 1, 2, 1}, {{3, 8}, {5, 2}}, 2, 5, 2, 5, {5, 1, 2})), "3852");
}

TEST(Code25Symbology, HoldsTheStopToTheNarrowElementsOfTheWholeSymbol) {
    // Bars half a pixel wider at 2 pixels per module: the start's narrow bars take 2 pixels, those of the pairs and
    // the stop 3.
    const Widths symbol = code25Of({2, 2, 2, 2}, {{3, 8}, {5, 2}}, 3, 6, 2, 5, {6, 2, 3});
    EXPECT_EQ(textOf(Code25, symbol), "3852");
    // A stop narrow bar of 5 pixels is still none.
    Widths wrongStop = symbol;
    wrongStop[wrongStop.size() - 3] = 5;
    EXPECT_EQ(textOf(Code25, wrongStop), kUnread);

    // At 1.5 pixels per module the start's narrow bars take 1 pixel and the others 2, and the stop's wide bar is 4
    // times as wide as the start's. Three pairs tell the module; two do not.
    EXPECT_EQ(textOf(Code25, code25Of({1, 2, 1, 2}, {{3, 8}, {5, 2}, {6, 1}}, 2, 4, 2, 5, {4, 2, 2})), "385261");
    EXPECT_EQ(textOf(Code25, code25Of({1, 2, 1, 2}, {{3, 8}, {5, 2}}, 2, 4, 2, 5, {4, 2, 2})), kUnread);
    // A wide bar is more than half as wide again as the start's narrow bars.
    EXPECT_EQ(textOf(Code25, code25Of({3, 2, 3, 2}, {{3, 8}, {5, 2}, {6, 1}}, 2, 4, 2, 5, {4, 2, 2})), kUnread);
}

TEST(Code39Symbology, DrawsAndReadsEveryCharacterByItsConstruction) {
    // In each group of ten the bars count 1 to 9 and 0 in 2 of 5, and the wide space tells the group. The last four
    // have narrow bars and one narrow space.
    const std::string_view alphabet = "UVWXYZ-. *1234567890ABCDEFGHIJKLMNOPQRST%+/$";
    for (int i = 0; i < 44; ++i) {
        if (alphabet[i] == '*') continue;
        Widths character;
        for (int k = 0; k < 5; ++k) {
            character.push_back(i < 40 ? twoOfFive((i + 1) % 10)[k] : 1);
            if (k < 4) character.push_back((i < 40 ? k == i / 10 : k != i - 40) ? 3 : 1);
        }
        const Widths runs = between({17}, between(widthsOf("131131311 2"), character, widthsOf("2 131131311")), {17});
        const std::string text(1, alphabet[i]);
        EXPECT_EQ(drawnRuns(Code39, text), runs) << text;
        EXPECT_EQ(textOf(Code39, runs), text);
    }
    EXPECT_EQ(textOf(Code39, framed(widthsOf("131131311 1 131131311 1 131131311"))), kUnread);
}

TEST(Code39Symbology, ResolvesFullAsciiFromLeftToRight) {
    const std::pair<const char*, const char*> cases[] = {
        {"+A+Z$A$Z", "az\x01\x1a"},
        {"/A/L/O/Z", "!,/:"},
        {"%A%E%F%J%K%O%P%T", "\x1b\x1f;?[_{\x7f"},
        {"%V%W%X%Y%Z", "@`\x7f\x7f\x7f"},
        {"/OA/KB", "/A+B"},
        {"++A/M$1%", "+a/M$1%"},
        {"AB%UCD", "AB"},
        {"%UCD", kUnread},
    };
    for (const auto& [drawn, read] : cases) EXPECT_EQ(textOf(Code39, drawnRuns(Code39, drawn)), read);
}

TEST(Code128Symbology, HasDistinctPatternsOfElevenModulesWithEvenBars) {
    const auto& patterns = linear::kCode128Patterns;
    EXPECT_EQ(std::set(patterns.begin(), patterns.end()).size(), 107U);
    for (const auto& pattern : patterns) {
        EXPECT_EQ(std::accumulate(pattern.begin(), pattern.end(), 0), 11);
        EXPECT_EQ((pattern[0] + pattern[2] + pattern[4]) % 2, 0);
    }
}

TEST(Code128Symbology, FollowsCodeSetsShiftsAndFunctionCharacters) {
    const std::pair<Widths, const char*> cases[] = {
        {{103, 33, 73, 100, 65, 99, 5, 98, 101, 95}, "A\ta0598\x1f"},
        {{105, 96, 97, 98, 99, 100, 95}, "96979899\x7f"},
        {{104, 65, 98, 73, 65}, "a\ta"},
        {{103, 98, 65, 73}, "a\t"},
        {{105, 102, 12, 102, 100, 96, 97, 33}, "12A"},
        {{104, 100, 73, 73}, "\xe9i"},
        {{103, 101, 98, 73, 41}, "\xe9I"},
        {{104, 100, 100, 73, 100, 73, 73, 100, 100, 73}, "\xe9i\xe9i"},
        {{103, 33, 64, 34}, "A"},
        {{104}, kUnread},
        {{104, 102, 99}, kUnread},
        {{104, 33, 104, 34}, kUnread},
    };
    for (const auto& [values, text] : cases) EXPECT_EQ(textOf(Code128, code128Of(values)), text);
}

TEST(Code128Symbology, RefusesAWrongCheckCharacterOrASuddenChangeOfWidth) {
    EXPECT_EQ(textOf(Code128, code128Of({104, 33, 34}, 1)), kUnread);
    EXPECT_EQ(textOf(Code128, framed(widthsOf("211214 222646 131123 411131 2331112"))), kUnread);
}

TEST(Code128Symbology, ReadsBackAllOfCodeSetB) {
    std::string text(96, ' ');
    std::iota(text.begin(), text.end(), 32);
    EXPECT_EQ(textOf(Code128, drawnRuns(Code128, text)), text);
}

}  // namespace
}  // namespace kelm
