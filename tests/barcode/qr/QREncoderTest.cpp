/*
 * Checks the QR encoder largely against answers worked out apart from it: a hand-written reader of
 * version-1 images, a literal count of the mask penalty and a symbol from another encoder. The
 * reader takes a symbol from the rendered image back to its data codewords, so header, placement,
 * masking and scaling are tested in one pass. Other tests send symbols through the decoder or
 * compare linear codes with what their symbologies draw. Many reuse one encoder over several
 * symbols, so that state left by an earlier one would show. In module matrices 1 is light and 0
 * dark, while images hold 255 and 0.
 */
#include "barcode/qr/QREncoder.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "ForeignQRSymbols.h"
#include "barcode/linear/Code128Symbology.h"
#include "barcode/linear/Code25Symbology.h"
#include "barcode/linear/Code39Symbology.h"
#include "barcode/linear/EanUpcSymbology.h"
#include "barcode/qr/QRDecoder.h"
#include "support/QRModules.h"

namespace kelm {
namespace {

using namespace std::string_view_literals;
using Bytes = std::vector<uint8_t>;

Bytes elementsOf(MatrixView<uint8_t> matrix) {
    return {matrix.elements().begin(), matrix.elements().end()};
}

/// Empty when there is none.
Matrix<uint8_t> imageOf(const QREncoder& encoder) {
    Matrix<uint8_t> image(encoder.imageHeight(), encoder.imageWidth());
    // The copy takes width before height, the reverse of the order in which Matrix takes its
    // dimensions.
    return encoder.copyModuleImage(image.elements(), image.cols(), image.rows()) ? image : Matrix<uint8_t>();
}

/// The standard's mask conditions, by mask reference.
bool maskInverts(int reference, int i, int j) {
    // Here i is the row and j the column, and a remainder of 0 inverts the module. For reference 5
    // at row 2, column 3 the sum is 6 % 2 + 6 % 3 = 0, so that module is inverted.
    const int remainders[] = {(i + j) % 2,
                              i % 2,
                              j % 3,
                              (i + j) % 3,
                              (i / 2 + j / 3) % 2,
                              i * j % 2 + i * j % 3,
                              (i * j % 2 + i * j % 3) % 2,
                              ((i + j) % 2 + i * j % 3) % 2};
    return remainders[reference] == 0;
}

bool isVersion1DataModule(int i, int j) {
    // Leaves out the two timing lines and the three finder corners with their separators and
    // format modules. Of 441 modules this drops 81 + 72 + 72 for the corners and 4 + 4 for the
    // rest of the timing lines, which leaves 208, exactly 26 codewords.
    return i != 6 && j != 6 && !(i < 9 && (j < 9 || j > 12)) && !(i > 12 && j < 9);
}

/// Reads the data codewords from the image of a 1-L symbol, without the library's help.
Bytes dataOfVersion1(const Matrix<uint8_t>& image) {
    // Samples the top-left pixel of a module, which holds only at 4 pixels per module with a quiet
    // zone of 4 modules: module (0, 0) is read at pixel (16, 16).
    const auto dark = [&](int i, int j) { return image(4 * (i + 4), 4 * (j + 4)) == 0 ? 1 : 0; };
    // The format information is itself stored under a fixed pattern, whose bits at these three
    // modules are 101, so the exclusive or gives back the standard's mask reference.
    const int reference = (dark(8, 2) << 2 | dark(8, 3) << 1 | dark(8, 4)) ^ 0b101;

    // 19 data codewords and 7 of error correction. All of them must be read, since the bit index
    // runs on over both.
    Bytes codewords(26);
    int bit = 0;
    bool upward = true;
    // Each entry is the right column of a pair. The step from 8 to 5 jumps over column 6, the
    // vertical timing line, which belongs to no pair.
    for (const int right : {20, 18, 16, 14, 12, 10, 8, 5, 3, 1}) {
        for (int k = 0; k < 42; ++k) {
            // Every two steps of k cover one row, right module first, and the direction along the
            // rows flips after each pair of columns.
            const int i = upward ? 20 - k / 2 : k / 2;
            const int j = right - k % 2;
            if (!isVersion1DataModule(i, j)) continue;
            // Unmasks the module, then fills the codeword from its most significant bit down.
            codewords[bit / 8] |= (dark(i, j) ^ maskInverts(reference, i, j)) << (7 - bit % 8);
            ++bit;
        }
        upward = !upward;
    }
    // Version 1 has a single block, so nothing is interleaved and the data codewords are simply
    // the first 19.
    codewords.resize(19);
    return codewords;
}

Bytes dataOf(std::string_view text, QRMode mode, bool withByteOrderMark = false) {
    QREncoder encoder;
    EXPECT_TRUE(encoder.generate(text, BarcodeType::QR, mode, QRLevel::L, withByteOrderMark));
    // The reader knows the layout of version 1 only, so a longer text would give meaningless
    // codewords.
    EXPECT_EQ(encoder.version(), 1);
    return dataOfVersion1(imageOf(encoder));
}

Bytes padded(Bytes data) {
    // The alternation starts with 0xEC at the first free codeword, whatever the length of the data
    // before it.
    for (int i = 0; data.size() < 19; ++i) data.push_back(i % 2 == 0 ? 0xEC : 0x11);
    return data;
}

int versionOf(std::string_view text, QRMode mode, QRLevel level = QRLevel::L, bool withByteOrderMark = false) {
    const std::optional<QREncoder> encoder = QREncoder::generateNew(text, mode, level, withByteOrderMark);
    // No version is 0, so it can stand for a refusal.
    return encoder ? encoder->version() : 0;
}

/// Sums `cost(k)` over the maximal sequences of k consecutive places along the rows at which `holds`.
int sumOverSequences(int size, const std::function<bool(int, int)>& holds, const std::function<int(int)>& cost) {
    int total = 0;
    for (int i = 0; i < size; ++i) {
        // Runs one place past the row, so that a sequence reaching the edge is still closed and
        // counted. `holds` must therefore accept j == size and answer false there.
        for (int j = 0, k = 0; j <= size; ++j) {
            if (holds(i, j)) {
                ++k;
            } else if (k > 0) {
                total += cost(std::exchange(k, 0));
            }
        }
    }
    return total;
}

/// The rules of `MaskPenalty`, taken literally.
int plainPenalty(MatrixView<uint8_t> modules) {
    const int n = modules.rows();
    int total = 0;
    for (const int alongColumns : {0, 1}) {
        const MatrixView<uint8_t> m = alongColumns ? modules.transposed() : modules;
        const auto uniform = [m](int rows, int columns) {
            return [=](int i, int j) {
                // The bounds come first: a block that would stick out of the matrix never holds,
                // which also ends each sequence at the edge.
                bool same = m.contains(i + rows - 1, j + columns - 1);
                for (int k = 0; same && k < rows * columns; ++k) same = m(i + k / columns, j + k % columns) == m(i, j);
                return same;
            };
        };
        const auto finderLike = [m](int i, int j) {
            bool same = m.contains(i, j + 6);
            // The dark-light proportions 1:1:3:1:1 of a finder pattern, with 0 for dark: 0 1 0 0 0
            // 1 0.
            for (int k = 0; same && k < 7; ++k) same = m(i, j + k) == (k == 1 || k == 5 ? 1 : 0);
            return same;
        };
        // Counts starting places, not modules: a run of 5 equal modules has k = 1 and costs 3, a
        // run of 6 has k = 2 and costs 4.
        total += sumOverSequences(n, uniform(1, 5), [](int k) { return k + 2; });
        total += sumOverSequences(n, uniform(2, 2), [=](int k) { return 3 * (k - alongColumns); });
        // The pass along the rows charges one block more than the pass along the columns, so a
        // lone 3 by 3 block costs 12 + 6 = 18.
        total += sumOverSequences(n, uniform(3, 3), [=](int k) { return 6 * (k + 1 - alongColumns); });
        total += sumOverSequences(n, finderLike, [](int k) { return 40 * k; });
    }
    const auto light = std::count(modules.elements().begin(), modules.elements().end(), 1);
    // Charges 10 for each full 5 percent by which the light share is off one half. With 300 light
    // modules of 441, 7950 / 2205 truncates to 3, which costs 30.
    return total + 10 * static_cast<int>(std::abs(100 * light - 50 * n * n) / (5 * n * n));
}

/// A version-1, level-L symbol under another mask.
Matrix<uint8_t> remasked(const QREncoder& encoder, int mask) {
    Matrix<uint8_t> modules(encoder.modules());
    for (int i = 0; i < 21; ++i) {
        for (int j = 0; j < 21; ++j) {
            if (!isVersion1DataModule(i, j)) continue;
            // Flips a module only where the old and the new mask disagree, which swaps masks
            // without knowing the data. The encoder's mask numbers differ from the standard's
            // references by an exclusive or with 2.
            modules(i, j) ^= maskInverts(encoder.mask() ^ 2, i, j) != maskInverts(mask ^ 2, i, j);
        }
    }
    const uint32_t format = qrFormatWord({QRLevel::L, mask});
    // The format modules name the mask and count towards the penalty, so they have to change with
    // it. A set bit is a dark module, hence the inversion to 0.
    for (int bit = 0; bit < kQRFormatBits; ++bit) {
        for (const auto [i, j] : qrFormatBitPositions(bit, 21)) modules(i, j) = (format >> bit & 1) ^ 1;
    }
    return modules;
}

TEST(MaskPenalty, FollowsItsRulesUpToTheEdges) {
    test::TestRandom random;
    MaskPenalty penalty;
    // The largest size comes first, so anything the reused object keeps from 177 modules would
    // disturb the smaller matrices after it.
    for (const int size : {177, 21, 33, 49}) {
        for (const float lightShare : {0.0f, 0.2f, 0.5f, 0.9f}) {
            Matrix<uint8_t> modules(size, size);
            for (uint8_t& value : modules.elements()) value = random.uniform() < lightShare ? 1 : 0;
            EXPECT_EQ(penalty.score(modules), plainPenalty(modules)) << size << " " << lightShare;
        }
    }
}

TEST(QREncoder, ChoosesTheFirstMaskOfLowestPenalty) {
    QREncoder encoder;
    std::vector<int> timesChosen(kQRMaskCount);
    for (int seed = 0; seed < 200; ++seed) {
        ASSERT_TRUE(encoder.generate(test::textFillingQRVersion(1, QRLevel::L, seed), BarcodeType::QR));
        std::vector<int> penalties;
        for (int mask = 0; mask < kQRMaskCount; ++mask)
            penalties.push_back(MaskPenalty().score(remasked(encoder, mask)));
        // std::min_element returns the first of equal minima, so a tie has to go to the lower mask
        // number.
        ASSERT_EQ(encoder.mask(), std::min_element(penalties.begin(), penalties.end()) - penalties.begin());
        ++timesChosen[encoder.mask()];
    }
    // Guards the test itself: a mask that never won over the 200 texts would have been left
    // unproven.
    EXPECT_THAT(timesChosen, testing::Each(testing::Gt(0)));
}

TEST(QREncoder, GeneratesTheSameModulesAsAnotherEncoder) {
    const Matrix<uint8_t> expected = test::modulesFromRows(test::kForeignPadded.rows);
    EXPECT_EQ(elementsOf(test::qrModules(test::kForeignPadded.text, QRLevel::M)), elementsOf(expected));
}

TEST(QREncoder, WritesHeaderPayloadTerminatorAndPadding) {
    // Mode 0010, a 9-bit count of 2, then 10 * 45 + 11 = 461 in 11 bits: exactly 24 bits, 20 11
    // CD. The terminator then opens a fourth codeword, which zeros fill up.
    EXPECT_EQ(dataOf("AB", QRMode::Alphanumeric), padded({0x20, 0x11, 0xCD, 0x00}));
    // The lower-case letter is written as A: value 10 in 6 bits.
    EXPECT_EQ(dataOf("a", QRMode::Alphanumeric), padded({0x20, 0x09, 0x40}));
    EXPECT_EQ(dataOf("", QRMode::Byte), padded({0x40, 0x00}));
    // Three bytes are counted, 61 0A 0A: the carriage return is written as a line feed, and the
    // text ends at the zero byte.
    EXPECT_EQ(dataOf("a\r\n\0b"sv, QRMode::Byte), padded({0x40, 0x36, 0x10, 0xA0, 0xA0}));
    EXPECT_EQ(dataOf("\xB1\xB2\xB3", QRMode::Byte), padded({0x40, 0x3B, 0x1B, 0x2B, 0x30}));

    // The mark EF BB BF is counted as three bytes of text, in a segment with the plain byte
    // indicator 0100. It needs both the mode and the flag, as the next two lines show.
    EXPECT_EQ(dataOf("a", QRMode::Eci, true), padded({0x40, 0x4E, 0xFB, 0xBB, 0xF6, 0x10}));
    EXPECT_EQ(dataOf("a", QRMode::Eci, false), padded({0x40, 0x16, 0x10}));
    EXPECT_EQ(dataOf("a", QRMode::Byte, true), padded({0x40, 0x16, 0x10}));
}

TEST(QREncoder, LeavesASingleSpareCodewordZeroInAlphanumericModeOnly) {
    // 22 characters take 4 + 9 + 121 = 134 bits and end in codeword 17. One more makes 140 bits,
    // which end in codeword 18 and leave one to spare. 16 bytes also take 140 bits, yet there the
    // last codeword is padding.
    EXPECT_EQ(dataOf(std::string(22, '0'), QRMode::Alphanumeric).back(), 0xEC);
    EXPECT_EQ(dataOf(std::string(23, '0'), QRMode::Alphanumeric).back(), 0x00);
    EXPECT_EQ(dataOf(std::string(16, '0'), QRMode::Byte).back(), 0xEC);
}

TEST(QREncoder, ChoosesTheSmallestVersionWithAByteToSpare) {
    const struct {
        QRMode mode;
        size_t length;
        int version;
    } kCases[] = {{QRMode::Byte, 16, 1},           {QRMode::Byte, 17, 2},
                  {QRMode::Byte, 2953, 40},        {QRMode::Byte, 2954, 0},
                  {QRMode::Byte, 100000, 0},       {QRMode::Alphanumeric, 25, 1},
                  {QRMode::Alphanumeric, 26, 2},   {QRMode::Alphanumeric, 335, 9},
                  {QRMode::Alphanumeric, 336, 10}, {QRMode::Alphanumeric, 4296, 40},
                  {QRMode::Alphanumeric, 4297, 0}};
    // In byte mode 17 characters would fill all 19 codewords of version 1 and so move to version
    // 2, but at version 40 the full 2953 are accepted. Alphanumeric text may fill its version: 335
    // characters take 13 + 1837 + 6 = 1856 bits, all 232 codewords of version 9.
    for (const auto& [mode, length, version] : kCases) {
        EXPECT_EQ(versionOf(std::string(length, 'A'), mode), version) << length;
    }
    // The three bytes of the mark count towards the limit: 2950 + 3 = 2953.
    EXPECT_EQ(versionOf(std::string(2950, 'A'), QRMode::Eci, QRLevel::L, true), 40);
    EXPECT_EQ(versionOf(std::string(2951, 'A'), QRMode::Eci, QRLevel::L, true), 0);
}

TEST(QREncoder, FillsEveryVersionSoThatTheDecoderReadsIt) {
    QREncoder encoder;
    QRDecoder decoder;
    // Goes from large to small, so that remains of a larger symbol in the reused encoder or
    // decoder would spoil the next one.
    for (int version = kMaxQRVersion; version >= 1; --version) {
        // Walks through the four levels in turn, so each is met at ten versions.
        const auto level = static_cast<QRLevel>(version % 4);
        const std::string text = test::textFillingQRVersion(version, level);
        ASSERT_TRUE(encoder.generate(text, BarcodeType::QR, QRMode::Byte, level));
        ASSERT_EQ(encoder.version(), version);
        ASSERT_TRUE(decoder.decode(encoder.modules(), version)) << version;
        EXPECT_EQ(decoder.text(), text);
        EXPECT_EQ(decoder.errorCorrectionLevel(), level);
        EXPECT_EQ(decoder.mask(), encoder.mask());
    }
}

TEST(QREncoder, RendersSquareModulesInAQuietZone) {
    QREncoder encoder;
    ASSERT_TRUE(encoder.generate("scaled", BarcodeType::QR));
    // 21 modules and a quiet zone of 4 on both sides make 29, at 4 pixels each.
    EXPECT_EQ(encoder.imageWidth(), 116);
    const Matrix<uint8_t> modules(encoder.modules());

    // Rebuilds the image of the same symbol without encoding again. A request for 1 pixel per
    // module comes out at 4.
    for (const auto& [asked, scale] : {std::pair{7, 7}, {1, 4}}) {
        ASSERT_TRUE(encoder.build(asked));
        Matrix<uint8_t> expected(29 * scale, 29 * scale);
        for (int y = 0; y < expected.rows(); ++y) {
            for (int x = 0; x < expected.cols(); ++x) {
                const int i = y / scale - 4;
                const int j = x / scale - 4;
                // Places in the quiet zone fall outside the matrix and must be white, so the
                // bounds are asked before the module is read.
                expected(y, x) = modules.contains(i, j) && modules(i, j) == 0 ? 0 : 255;
            }
        }
        EXPECT_EQ(elementsOf(imageOf(encoder)), elementsOf(expected));
    }
    // 29 * 2^30 pixels do not fit an int, so the size has to be refused.
    EXPECT_FALSE(encoder.build(1 << 30));
}

TEST(QREncoder, DrawsLinearSymbolsAtOnePixelPerModule) {
    const EanUpcSymbology eanUpc;
    const Code25Symbology code25;
    const Code39Symbology code39;
    const Code128Symbology code128;
    const struct {
        BarcodeType type;
        const LinearSymbology& symbology;
        std::string_view text;
    } kCases[] = {
        {BarcodeType::Code128, code128, "Kelm 128"},   {BarcodeType::Ean8, eanUpc, "96385074"},
        {BarcodeType::Ean13, eanUpc, "4006381333931"}, {BarcodeType::UpcA, eanUpc, "036000291452"},
        {BarcodeType::UpcE, eanUpc, "4252614"},        {BarcodeType::Code25, code25, "123456"},
        {BarcodeType::Code39, code39, "KELM-39"},
    };
    QREncoder encoder;
    for (const auto& [type, symbology, text] : kCases) {
        SCOPED_TRACE(barcodeTypeName(type));
        ASSERT_TRUE(encoder.generate(text, type));

        const int width = symbology.moduleCount(text.size());
        // The height is four tenths of the width, rounded to nearest: 95 modules would give 385 /
        // 10 = 38 rows.
        Matrix<uint8_t> expected((4 * width + 5) / 10, width);
        LinearText record = {.type = type, .text = std::string(text)};
        ASSERT_TRUE(symbology.draw(record, {width, expected.rows()}, expected.elements()));
        EXPECT_EQ(encoder.imageWidth(), width);
        EXPECT_EQ(elementsOf(imageOf(encoder)), elementsOf(expected));
    }
    EXPECT_FALSE(encoder.generate(std::string(7000, 'A'), BarcodeType::Code39));

    // A QR symbol after linear ones must get its own square height back.
    ASSERT_TRUE(encoder.generate("square again", BarcodeType::QR));
    EXPECT_EQ(encoder.imageHeight(), 116);
}

TEST(QREncoder, CopiesItsImageOnlyAtItsOwnSize) {
    QREncoder encoder;
    Bytes buffer(116 * 116);
    // Nothing has been generated yet, so even a request for an empty image fails.
    EXPECT_FALSE(encoder.copyModuleImage(buffer, 0, 0));
    ASSERT_TRUE(encoder.generate("a", BarcodeType::QR));
    EXPECT_FALSE(encoder.copyModuleImage(buffer, 116, 115));
    // 58 * 232 is also 116 * 116: the right number of pixels in the wrong shape is still refused.
    EXPECT_FALSE(encoder.copyModuleImage(buffer, 58, 232));
    // One byte short of the image.
    EXPECT_FALSE(encoder.copyModuleImage(std::span(buffer).subspan(1), 116, 116));
    EXPECT_TRUE(encoder.copyModuleImage(buffer, 116, 116));
}

TEST(QREncoder, HasNoImageAfterARefusal) {
    const struct {
        std::string_view text;
        BarcodeType type;
        QRMode mode;
        QRLevel level;
    } kCases[] = {
        {"NO!", BarcodeType::QR, QRMode::Alphanumeric, QRLevel::L},
        {"123", BarcodeType::QR, QRMode::Numeric, QRLevel::L},
        {"123", BarcodeType::QR, QRMode::Byte, static_cast<QRLevel>(4)},
        {"123", BarcodeType::None, QRMode::Byte, QRLevel::L},
        {"123", static_cast<BarcodeType>(9), QRMode::Byte, QRLevel::L},
        {"123", BarcodeType::Ean13, QRMode::Byte, QRLevel::L},
        {"12x", BarcodeType::Code25, QRMode::Byte, QRLevel::L},
    };
    QREncoder encoder;
    for (const auto& [text, type, mode, level] : kCases) {
        // Each refusal follows a success, so that there is a symbol which could wrongly survive
        // it.
        ASSERT_TRUE(encoder.generate("earlier", BarcodeType::QR));
        EXPECT_FALSE(encoder.generate(text, type, mode, level));
        // The refused type is kept, while version, image and the ability to rebuild are gone.
        EXPECT_EQ(encoder.symbologyType(), type);
        EXPECT_EQ(encoder.version(), 0);
        EXPECT_TRUE(imageOf(encoder).empty());
        EXPECT_FALSE(encoder.build(4));
    }
}

TEST(QREncoder, MapsTheGeneratorsModes) {
    QREncoder encoder;
    // The flag for the byte-order mark is set throughout, so the modes alone decide whether it is
    // written.
    const auto readBack = [&](const char* text, int mode) -> std::string {
        if (!encoder.encode(text, BarcodeType::QR, static_cast<QREncoderMode>(mode), QRLevel::Q, true))
            return "refused";
        return std::string(QRDecoder::decodeNew(encoder.modules(), encoder.version()).value().text());
    };
    // Mode 0 is alphanumeric and folds to upper case, 1 is bytes and 2 is bytes after a byte-order
    // mark.
    EXPECT_EQ(readBack("kelm", 0), "KELM");
    EXPECT_EQ(readBack("kelm", 1), "kelm");
    EXPECT_EQ(encoder.text(), "kelm");
    EXPECT_EQ(readBack("kelm", 2), "kelm");
    // The encoder's text keeps the mark, whereas the decoder's text above came back without it.
    EXPECT_EQ(encoder.text(), "\xEF\xBB\xBFkelm");
    EXPECT_EQ(readBack("kelm", 3), "refused");
    EXPECT_EQ(readBack(nullptr, 1), "refused");
}

}  // namespace
}  // namespace kelm
