/*
 * Decodes whole module grids and checks the text, the symbol's description and the refusals. Grids
 * come from other encoders, from the project's own encoder, or from a symbol packed bit by bit
 * that can hold data no proper encoder would write. Tests then invert chosen or random modules to
 * find where correction ends. A decoder is reused in several tests, because a failed or different
 * result must leave nothing of the symbol before it.
 */
#include "barcode/qr/QRDecoder.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ForeignQRSymbols.h"
#include "barcode/qr/QRTextCodecs.h"
#include "barcode/qr/ReedSolomonCodec.h"
#include "support/QRModules.h"

namespace kelm {
namespace {

using namespace std::string_view_literals;

/// The data of a level-L symbol, put together field by field, whether the standard allows it or not.
class HandPackedSymbol : public QRSymbol {
public:
    // The version has to be known before the first header, since it decides how wide the count
    // field is.
    explicit HandPackedSymbol(int version = 2) { setVersion(version); }

    HandPackedSymbol& bits(uint32_t value, int width) {
        stream_.write(value, width);
        return *this;
    }

    // The count is written as given and not compared with what follows, so a test can promise more
    // characters than the symbol holds.
    HandPackedSymbol& header(QRMode mode, size_t count) {
        return bits(static_cast<uint32_t>(mode), 4).bits(static_cast<uint32_t>(count), qrCountBits(mode, version()));
    }

    HandPackedSymbol& digits(std::string_view text) { return segment(QRMode::Numeric, QRNumericCodec(), text); }
    HandPackedSymbol& capitals(std::string_view text) {
        return segment(QRMode::Alphanumeric, QRAlphanumericCodec(), text);
    }
    HandPackedSymbol& bytes(std::string_view text) { return segment(QRMode::Byte, QRByteCodec(), text); }

    // Turns the packed bits into a finished symbol and reads it back. The data must be in place
    // before the error correction is computed from it, and the function patterns before the
    // codewords that go around them. Each refusal is also checked for leftover text or type.
    std::optional<std::string> decoded() {
        // Data codewords beyond the packed bits stay zero, which reads as a terminator, so a test
        // need not write one.
        codewords_.assign(blockLayout().totalCodewords, 0);
        // Guards the copy below, which has no bound of its own.
        EXPECT_LE(stream_.bytes().size(), dataCodewords().size());
        std::copy(stream_.bytes().begin(), stream_.bytes().end(), codewords_.begin());
        EXPECT_TRUE(ReedSolomonCodec().encode(dataCodewords(), version(), QRLevel::L, ecCodewords()));
        markFunctionPatterns();
        placeCodewords();
        applyFormat();

        QRDecoder decoder;
        if (decoder.decode({modules_.data(), size(), size()}, version())) return std::string(decoder.text());
        EXPECT_EQ(decoder.text(), "");
        EXPECT_EQ(decoder.symbologyType(), BarcodeType::None);
        return std::nullopt;
    }

private:
    HandPackedSymbol& segment(QRMode mode, const QRTextCodec& codec, std::string_view text) {
        // The size in bytes serves as the count, which holds for these three modes because each
        // takes one byte of text per unit counted.
        header(mode, text.size());
        EXPECT_TRUE(codec.encode(text, stream_));
        return *this;
    }

    BitWriter stream_;
};

std::optional<std::string> textOf(MatrixView<uint8_t> modules) {
    // Inverts side = 17 + 4 * version: 21 rows give version 1 and 45 give version 7.
    const std::optional<QRDecoder> decoder = QRDecoder::decodeNew(modules, (modules.rows() - 17) / 4);
    return decoder ? std::optional(std::string(decoder->text())) : std::nullopt;
}

// Modules are 0 or 1, so XOR flips them, and inverting the same area twice restores it.
void invert(Matrix<uint8_t>& modules, int top, int left, int rows, int columns) {
    for (int i = top; i < top + rows; ++i) {
        for (int j = left; j < left + columns; ++j) modules(i, j) ^= 1;
    }
}

TEST(QRDecoder, ReadsTheSymbolsOfOtherEncoders) {
    for (const auto* symbol : {&test::kForeignAlphanumeric, &test::kForeignUtf8, &test::kForeignEci,
                               &test::kForeignPadded, &test::kForeignVersion7}) {
        EXPECT_EQ(textOf(test::modulesFromRows(symbol->rows)), symbol->text) << symbol->description;
    }
}

TEST(QRDecoder, DescribesADamagedSymbolAndRestoresItsModules) {
    const Matrix<uint8_t> clean = test::modulesFromRows(test::kForeignVersion7.rows);
    Matrix<uint8_t> grid(kMaxQRSize, kMaxQRSize);
    grid.copyFrom(clean);
    invert(grid, 26, 10, 9, 20);  // Codewords.
    // Three wrong bits are the most that the format and version codes can correct for certain.
    invert(grid, 8, 0, 1, 3);     // Format information.
    invert(grid, 0, 34, 1, 3);    // Version information.
    // Finder modules carry no data, so error correction cannot mend them; the comparison at the
    // end shows that they are drawn afresh.
    invert(grid, 1, 1, 1, 5);     // The light ring of a finder pattern.

    QRDecoder decoder;
    decoder.setHeightRatio(0.3f);
    ASSERT_TRUE(decoder.decode(grid, 7));
    EXPECT_EQ(decoder.text(), test::kForeignVersion7.text);
    EXPECT_EQ(decoder.symbologyType(), BarcodeType::QR);
    EXPECT_EQ(decoder.version(), 7);
    EXPECT_EQ(decoder.size(), 45);
    EXPECT_EQ(decoder.errorCorrectionLevel(), QRLevel::H);
    // Reading a QR symbol replaces the ratio of 0.3 set before, as the symbol is square.
    EXPECT_EQ(decoder.heightRatio(), 1);
    ASSERT_TRUE(decoder.modules().hasShapeOf(clean));
    EXPECT_TRUE(std::equal(clean.elements().begin(), clean.elements().end(), decoder.modules().data()));
}

TEST(QRDecoder, NeedsOneVersionBlockWithinThreeBits) {
    Matrix<uint8_t> grid = test::modulesFromRows(test::kForeignVersion7.rows);
    // Overwrites the version block at the top right, so that only the one at the bottom left still
    // tells version 7. Bit i goes to row i / 3 and column 34 + i % 3, which puts bit 17 at row 5,
    // column 36.
    for (int bit = 0; bit < kQRVersionBits; ++bit) grid(bit / 3, 34 + bit % 3) = (qrVersionWord(8) >> bit & 1) ^ 1;
    invert(grid, 34, 0, 1, 3);
    EXPECT_EQ(textOf(grid), test::kForeignVersion7.text);

    // The fourth wrong bit in the remaining block is one more than can be corrected.
    invert(grid, 34, 3, 1, 1);
    EXPECT_EQ(textOf(grid), std::nullopt);
}

TEST(QRDecoder, FallsBackFromTheFormatAlongTheRowToThatAlongTheColumn) {
    Matrix<uint8_t> grid = test::modulesFromRows(test::kForeignUtf8.rows);
    // Two wrong bits in each half, at places that leave the word within three bits of no format.
    invert(grid, 8, 0, 1, 2);
    invert(grid, 8, 19, 1, 2);
    EXPECT_EQ(textOf(grid), test::kForeignUtf8.text);

    // The copy along the column now has four wrong bits as well, so neither can be read.
    invert(grid, 19, 8, 2, 1);
    invert(grid, 0, 8, 2, 1);
    EXPECT_EQ(textOf(grid), std::nullopt);
}

TEST(QRDecoder, GivesTheRightTextOrNoneHoweverBadTheDamage) {
    test::TestRandom random;
    const Matrix<uint8_t> clean = test::qrModules("fragile", QRLevel::L);
    int refused = 0;
    for (int trial = 0; trial < 1000; ++trial) {
        Matrix<uint8_t> grid = clean;
        // Inverts 1 to 12 modules, or fewer where a position is drawn twice and flips back.
        for (int i = 0; i <= trial % 12; ++i) grid.data()[random.integer(0, 21 * 21 - 1)] ^= 1;
        const std::optional<std::string> text = textOf(grid);
        // A refusal counts as right here; only a wrong text fails.
        ASSERT_EQ(text.value_or("fragile"), "fragile");
        refused += text ? 0 : 1;
    }
    // Without enough refusals the damage would have been too light to put the check above to the
    // test.
    EXPECT_GT(refused, 100);
}

// Error-correction codewords follow every bit of their block's data, so texts that differ in their last letter differ
// in about half the modules of the last block's, though the rest of the two symbols is alike.
TEST(QRDecoder, TellsTheGridOfAnotherTextByTheErrorCorrectionOfABlock) {
    constexpr struct {
        int version;
        QRLevel level;
    } kSymbols[] = {{1, QRLevel::L}, {2, QRLevel::M}, {5, QRLevel::Q}, {7, QRLevel::H}};
    test::TestRandom random;
    for (const auto& [version, level] : kSymbols) {
        SCOPED_TRACE(testing::Message() << "version " << version << ", level " << static_cast<int>(level));
        const std::string text = test::textFillingQRVersion(version, level);
        std::string next = text;
        // Stepping to the next letter keeps the length, so both texts fill the same version.
        next.back() = next.back() == 'z' ? 'a' : static_cast<char>(next.back() + 1);
        const Matrix<uint8_t> own = test::qrModules(text, level);
        Matrix<uint8_t> damaged = own;
        for (uint8_t& module : damaged.elements()) module ^= random.uniform() < 0.08f ? 1 : 0;

        const std::optional<QRDecoder> decoder = QRDecoder::decodeNew(own, version);
        ASSERT_TRUE(decoder);
        EXPECT_EQ(decoder->leastBlockAgreement(own), 1.0f);
        // With 8 % of the modules flipped, about 0.92 should agree; the bound leaves room for the
        // worst block to fall below that mean.
        EXPECT_GT(decoder->leastBlockAgreement(damaged), 0.8f);
        // Taking the least block is what makes the difference visible: a mean over the symbol
        // would be raised by the blocks that both texts share.
        EXPECT_NEAR(decoder->leastBlockAgreement(test::qrModules(next, level)), 0.5f, 0.15f);
        EXPECT_EQ(decoder->leastBlockAgreement(Matrix<uint8_t>(own.rows() - 1, own.cols())), 0.0f);
    }
    EXPECT_EQ(QRDecoder().leastBlockAgreement(test::qrModules("none")), 0.0f);
}

TEST(QRDecoder, ForgetsTheLastSymbolWhenAVersionOrGridIsUnusable) {
    const Matrix<uint8_t> grid = test::qrModules("version two of forty");
    QRDecoder decoder;
    // Versions 1 and 3 exist but need sides of 21 and 29, not the 25 of this grid; the others are
    // out of range. Decoding anew each time gives the decoder something to forget.
    for (const int version : {-1, 0, 1, 3, 41}) {
        ASSERT_TRUE(decoder.decode(grid, 2));
        EXPECT_FALSE(decoder.decode(grid, version)) << version;
        EXPECT_EQ(decoder.text(), "");
        EXPECT_TRUE(decoder.modules().empty());
    }
}

TEST(QRDecoder, JoinsSegmentsOfAllModes) {
    EXPECT_EQ(HandPackedSymbol().digits("0123").capitals("A-Z").bytes("é").digits("45678").decoded(), "0123A-Zé45678");
    // A UTF-8 byte order mark is dropped from the text.
    EXPECT_EQ(HandPackedSymbol().bytes("\xEF\xBB\xBFmarked").decoded(), "marked");
    // Bytes that are not UTF-8 are read as 8-bit JIS, here half-width katakana.
    EXPECT_EQ(HandPackedSymbol().bytes("\xB1\xB2\xB3").digits("7").decoded(), "\uFF71\uFF72\uFF737");
    // A zero byte ends the whole text, so the digit in the next segment is lost too.
    EXPECT_EQ(HandPackedSymbol().bytes("cut\0here"sv).digits("1").decoded(), "cut");
}

TEST(QRDecoder, SkipsAnEciDesignatorOfAnyLengthBeforeAnyMode) {
    // The top bits of the first designator byte give its length: 0 for one byte (26), 10 for two
    // (0x83) and 110 for three (0xC1).
    EXPECT_EQ(HandPackedSymbol().bits(7, 4).bits(26, 8).bytes("text").decoded(), "text");
    EXPECT_EQ(HandPackedSymbol().bits(7, 4).bits(0x8384, 16).digits("12345").decoded(), "12345");
    EXPECT_EQ(HandPackedSymbol().digits("1").bits(7, 4).bits(0xC12345, 24).capitals("ABC").decoded(), "1ABC");
}

TEST(QRDecoder, RefusesWhatItCannotReadForCertain) {
    // These include structured append (3), Kanji (8) and FNC1 (5 and 9). The digit already read is
    // not returned as a partial text.
    for (const uint32_t mode : {3, 5, 8, 9, 13}) {
        EXPECT_EQ(HandPackedSymbol().digits("1").bits(mode, 4).decoded(), std::nullopt) << mode;
    }
    // Nothing but zeros means that the terminator comes first, and a symbol without text counts as
    // unread.
    EXPECT_EQ(HandPackedSymbol().decoded(), std::nullopt);
    EXPECT_EQ(HandPackedSymbol().bytes("").decoded(), std::nullopt);
    EXPECT_EQ(HandPackedSymbol().bytes("\0 after a zero byte"sv).decoded(), std::nullopt);
    // 0xE9 announces a three-byte sequence, but a space follows, and 8-bit JIS has no such
    // character either.
    EXPECT_EQ(HandPackedSymbol().bytes("caf\xE9 au lait").decoded(), std::nullopt);                       // Latin-1.
    EXPECT_EQ(HandPackedSymbol().digits("1").bytes("\x93\xFA\x96\x7B\x8C\xEA").decoded(), std::nullopt);  // Shift_JIS.
}

TEST(QRDecoder, RefusesASegmentThatRunsPastTheData) {
    // Each count is the first that does not fit into 152 bits. The numeric header takes 14 and
    // leaves 138, where 42 digits need 140; 26 capitals need 143 of 139, and 18 bytes need 144 of
    // 140.
    EXPECT_EQ(HandPackedSymbol(1).header(QRMode::Numeric, 42).decoded(), std::nullopt);
    EXPECT_EQ(HandPackedSymbol(1).header(QRMode::Alphanumeric, 26).decoded(), std::nullopt);
    EXPECT_EQ(HandPackedSymbol(1).header(QRMode::Byte, 18).decoded(), std::nullopt);
    EXPECT_EQ(HandPackedSymbol(40).header(QRMode::Byte, 65535).decoded(), std::nullopt);
    // After 16 bytes, 12 bits are left: too few for a numeric count, or for a designator of two bytes.
    const std::string bytes(16, 'a');
    EXPECT_EQ(HandPackedSymbol(1).bytes(bytes).bits(1, 4).decoded(), std::nullopt);
    EXPECT_EQ(HandPackedSymbol(1).bytes(bytes).bits(7, 4).bits(0x80, 8).decoded(), std::nullopt);
}

TEST(QRDecoder, EndsTheDataWhenThePayloadsFillAllButTwoCodewords) {
    // Of the 19 codewords of 1-L, 17 bytes leave 4 bits and 39 digits (17 bytes of payload) 8 bits, which no segment
    // fits into, whatever they hold. 38 digits take 16 bytes, so what follows them is read.
    const std::string bytes(17, 'a');
    for (const uint32_t mode : {1, 4, 7}) EXPECT_EQ(HandPackedSymbol(1).bytes(bytes).bits(mode, 4).decoded(), bytes);
    const std::string digits(39, '9');
    EXPECT_EQ(HandPackedSymbol(1).digits(digits).bits(2, 4).decoded(), digits);
    // Here 14 + 127 bits are used and 11 remain. The mode takes 4 of them, and 7 are too few for a
    // count of 9 bits.
    EXPECT_EQ(HandPackedSymbol(1).digits(digits.substr(1)).bits(2, 4).decoded(), std::nullopt);
}

TEST(QRDecoder, ReadsFullSymbolsThatLackATerminator) {
    // Version 40-L has 23,648 data bits: 18 for the header and 2363 * 10 for the digits use up the
    // last one. The 25 capitals below leave a single bit of 152.
    const std::string digits(7089, '8');
    EXPECT_EQ(HandPackedSymbol(40).digits(digits).decoded(), digits);
    const std::string capitals(25, 'Z');
    EXPECT_EQ(HandPackedSymbol(1).capitals(capitals).decoded(), capitals);
}

TEST(QRDecoder, RefusesATextThatOutgrowsTheCallersBuffer) {
    const std::string katakana(2363, '\xB1');  // 7,089 bytes as UTF-8.
    // The limit counts bytes of UTF-8: 7,089 and two digits make 7,091 and pass, one more digit
    // does not. The symbol itself has room for both, so only the length of the text decides.
    EXPECT_EQ(HandPackedSymbol(40).bytes(katakana).digits("12").decoded().value_or("").size(), 7091u);
    EXPECT_EQ(HandPackedSymbol(40).bytes(katakana).digits("123").decoded(), std::nullopt);
}

TEST(QRSymbol, KeepsNothingOfAQRSymbolInALinearResult) {
    QRDecoder decoder;
    ASSERT_TRUE(decoder.decode(test::modulesFromRows(test::kForeignVersion7.rows), 7));

    decoder.setLinearResult("4006381333931", BarcodeType::Ean13, 95);
    // Set after the QR symbol has been read, which would have put the ratio back to 1. The height
    // follows from it as 95 * 0.4 = 38.
    decoder.setHeightRatio(0.4f);
    EXPECT_EQ(decoder.text(), "4006381333931");
    EXPECT_EQ(decoder.symbologyType(), BarcodeType::Ean13);
    EXPECT_EQ(decoder.version(), 0);
    EXPECT_EQ(decoder.errorCorrectionLevel(), QRLevel::L);
    EXPECT_TRUE(decoder.modules().empty());
    EXPECT_EQ(decoder.imageWidth(), 95);
    EXPECT_EQ(decoder.imageHeight(), 38);

    decoder.reset();
    EXPECT_EQ(decoder.symbologyType(), BarcodeType::None);
    EXPECT_EQ(decoder.text(), "");
    // Resetting clears the result but keeps the height ratio.
    EXPECT_EQ(decoder.heightRatio(), 0.4f);
}

}  // namespace
}  // namespace kelm
