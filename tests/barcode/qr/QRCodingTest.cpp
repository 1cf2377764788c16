/*
 * Checks the layers beneath a QR symbol against the standard's numbers: capacity and alignment
 * tables, format and version words, Reed-Solomon blocks, and the codecs that turn text into bits.
 * The error-correction tests encode random data, damage chosen blocks and expect decoding either
 * to restore the codewords in place or to refuse. The codec tests run text through a bit writer
 * and known bytes through a bit reader, with an empty optional standing for refusal. Block layouts
 * tie the first half together, since they give the buffer sizes as well as the number of errors a
 * block may have.
 */
#include <array>
#include <optional>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "barcode/qr/QRInfoWords.h"
#include "barcode/qr/QRTables.h"
#include "barcode/qr/QRTextCodecs.h"
#include "barcode/qr/ReedSolomonCodec.h"
#include "support/TestRandom.h"

namespace kelm {
namespace {

using Bytes = std::vector<uint8_t>;
using testing::ElementsAre;

// The order must match the columns of the capacity table and the letters of \"LMQH\", which the
// tests index by position or by the level's own value.
constexpr std::array kLevels = {QRLevel::L, QRLevel::M, QRLevel::Q, QRLevel::H};

TEST(QRTables, GiveTheStandardsByteCapacities) {
    constexpr int kCapacities[kMaxQRVersion][4] = {
        {17, 14, 11, 7},          {32, 26, 20, 14},         {53, 42, 32, 24},         {78, 62, 46, 34},
        {106, 84, 60, 44},        {134, 106, 74, 58},       {154, 122, 86, 64},       {192, 152, 108, 84},
        {230, 180, 130, 98},      {271, 213, 151, 119},     {321, 251, 177, 137},     {367, 287, 203, 155},
        {425, 331, 241, 177},     {458, 362, 258, 194},     {520, 412, 292, 220},     {586, 450, 322, 250},
        {644, 504, 364, 280},     {718, 560, 394, 310},     {792, 624, 442, 338},     {858, 666, 482, 382},
        {929, 711, 509, 403},     {1003, 779, 565, 439},    {1091, 857, 611, 461},    {1171, 911, 661, 511},
        {1273, 997, 715, 535},    {1367, 1059, 751, 593},   {1465, 1125, 805, 625},   {1528, 1190, 868, 658},
        {1628, 1264, 908, 698},   {1732, 1370, 982, 742},   {1840, 1452, 1030, 790},  {1952, 1538, 1112, 842},
        {2068, 1628, 1168, 898},  {2188, 1722, 1228, 958},  {2303, 1809, 1283, 983},  {2431, 1911, 1351, 1051},
        {2563, 1989, 1423, 1093}, {2699, 2099, 1499, 1139}, {2809, 2213, 1579, 1219}, {2953, 2331, 1663, 1273},
    };
    for (int version = 1; version <= kMaxQRVersion; ++version) {
        for (int level = 0; level < 4; ++level) {
            // Capacity is what remains after the mode and count fields, rounded down to whole
            // bytes. Version 1-L has 19 data codewords, or 152 bits; less 4 and 8 that is 140,
            // enough for 17 bytes.
            const int dataBits = 8 * QRBlockLayout::of(version, kLevels[level]).dataCodewords();
            EXPECT_EQ((dataBits - kQRModeBits - qrCountBits(QRMode::Byte, version)) / 8,
                      kCapacities[version - 1][level])
                << version << "LMQH"[level];
        }
    }
}

TEST(QRTables, WidenTheCountAtVersions10And27) {
    const auto widths = [](QRMode mode) {
        // Each pair of neighbours straddles a boundary, so a width that changes one version early
        // or late shows up.
        return std::array{qrCountBits(mode, 9), qrCountBits(mode, 10), qrCountBits(mode, 26), qrCountBits(mode, 27)};
    };
    EXPECT_THAT(widths(QRMode::Numeric), ElementsAre(10, 12, 12, 14));
    EXPECT_THAT(widths(QRMode::Alphanumeric), ElementsAre(9, 11, 11, 13));
}

// The standard's rule: the last line lies 7 modules from the edge, and all gaps but the first are equal and even.
TEST(QRTables, SpaceAlignmentPatternsAsTheStandardDoes) {
    EXPECT_TRUE(qrAlignmentCoordinates(1).empty());
    for (int version = 2; version <= kMaxQRVersion; ++version) {
        const int gaps = version / 7 + 1;
        const int last = qrSizeOfVersion(version) - 7;
        const int span = last - 6;
        // Rounds the mean gap up to an even number, and the first gap takes up the difference.
        // Version 7 has 2 gaps over a span of 32, so the step is 16 and the lines are 6, 22 and
        // 38. Version 32 breaks the rule: the formula would give 28, but the standard uses 26.
        const int step = version == 32 ? 26 : (span + 2 * gaps - 1) / (2 * gaps) * 2;
        std::vector<int> expected = {6};
        for (int i = gaps - 1; i >= 0; --i) expected.push_back(last - i * step);
        const auto lines = qrAlignmentCoordinates(version);
        EXPECT_EQ(std::vector<int>(lines.begin(), lines.end()), expected) << version;
    }
}

TEST(QRInfoWords, MatchTheStandardsExamples) {
    // The mask is passed as the standard's number with its second bit flipped, hence the ^ 2.
    // Level M with the standard's mask 0 has only zero data bits, so its word is the fixed XOR
    // pattern 0x5412 itself.
    EXPECT_EQ(qrFormatWord({QRLevel::M, 0 ^ 2}), 0x5412u);
    EXPECT_EQ(qrFormatWord({QRLevel::M, 5 ^ 2}), 0x40CEu);
    EXPECT_EQ(qrFormatWord({QRLevel::L, 0 ^ 2}), 0x77C4u);
    EXPECT_EQ(qrVersionWord(7), 0x07C94u);
    EXPECT_EQ(qrVersionWord(40), 0x28C69u);
}

struct Codewords {
    Bytes data;
    Bytes ec;

    bool operator==(const Codewords&) const = default;
};

// The error-correction buffer gets its size from the layout beforehand, because the encoder fills
// the buffer it is given and refuses one that does not fit.
Codewords encoded(Bytes data, int version, QRLevel level) {
    Bytes ec(QRBlockLayout::of(version, level).ecCodewords());
    EXPECT_TRUE(ReedSolomonCodec().encode(data, version, level, ec));
    return {data, ec};
}

/// Changes `count` different codewords of one block.
void damage(Codewords& codewords, const QRBlockLayout& layout, int block, int count, test::TestRandom& random) {
    // Data lengths can differ between blocks, so the start is a sum of the lengths before it.
    // Error-correction lengths do not, so there a product is enough. In 5-Q, with data blocks of
    // 15, 15, 16 and 16, block 2 starts at data codeword 30 and error-correction codeword 36.
    int firstData = 0;
    for (int b = 0; b < block; ++b) firstData += layout.dataLength(b);

    std::vector<uint8_t*> targets;
    for (int i = 0; i < layout.dataLength(block); ++i) targets.push_back(&codewords.data[firstData + i]);
    for (int i = 0; i < layout.ecPerBlock; ++i) targets.push_back(&codewords.ec[block * layout.ecPerBlock + i]);
    // Taking the first targets of a shuffled list keeps them distinct; independent draws could hit
    // one codeword twice and leave fewer errors than asked for. The count must not exceed the
    // length of the block.
    random.shuffle(targets);
    // XOR with a nonzero value is sure to change the codeword, which a random replacement would
    // not be.
    for (int i = 0; i < count; ++i) *targets[i] ^= static_cast<uint8_t>(random.integer(1, 255));
}

TEST(ReedSolomonCodec, EncodesTheStandardsExample) {
    const Bytes data = {0x10, 0x20, 0x0C, 0x56, 0x61, 0x80, 0xEC, 0x11, 0xEC, 0x11, 0xEC, 0x11, 0xEC, 0x11, 0xEC, 0x11};
    EXPECT_THAT(encoded(data, 1, QRLevel::M).ec,
                ElementsAre(0xA5, 0x24, 0xD4, 0xC1, 0xED, 0x36, 0xC7, 0x87, 0x2C, 0x55));

    // Exponents run from the leading term, whose coefficient 1 has logarithm 0, down to the
    // constant. The constant is the product of the seven roots, with exponents 0 to 6, and so has
    // exponent 21.
    std::vector<int> exponents;
    for (const GF256 c : QRGeneratorPolynomials::ofDegree(7).coefficients()) exponents.push_back(c.log());
    EXPECT_THAT(exponents, ElementsAre(0, 87, 229, 146, 149, 238, 102, 21));
}

TEST(ReedSolomonCodec, CorrectsUpToItsLimitInEveryLayoutAndRefusesOneMore) {
    test::TestRandom random;
    for (int version = 1; version <= kMaxQRVersion; ++version) {
        for (const QRLevel level : kLevels) {
            SCOPED_TRACE(testing::Message() << version << "LMQH"[static_cast<int>(level)]);
            const QRBlockLayout layout = QRBlockLayout::of(version, level);
            const int limit = layout.correctablePerBlock;
            const Codewords sent = encoded(random.bytes(layout.dataCodewords()), version, level);

            Codewords received = sent;
            // The last block is filled to its limit while the first gets a load of its own, which
            // shows that errors are counted per block and not over the symbol.
            damage(received, layout, layout.blockCount - 1, limit, random);
            if (layout.blockCount > 1) damage(received, layout, 0, random.integer(1, limit), random);
            EXPECT_TRUE(ReedSolomonCodec::decode(received.data, received.ec, version, level));
            EXPECT_TRUE(received == sent);

            // Decoding has just restored the codewords in place, so the first block now has
            // exactly one error too many and no remains of the earlier damage.
            damage(received, layout, 0, limit + 1, random);
            EXPECT_FALSE(ReedSolomonCodec::decode(received.data, received.ec, version, level));
        }
    }
}

TEST(ReedSolomonCodec, NeverPassesABlockWithTooManyErrorsInTheSmallestSymbols) {
    test::TestRandom random;
    const struct {
        int version;
        QRLevel level;
        int limit;
    } kCases[] = {{1, QRLevel::L, 2}, {1, QRLevel::M, 4}, {1, QRLevel::Q, 6}, {2, QRLevel::L, 4}};
    for (const auto& [version, level, limit] : kCases) {
        const QRBlockLayout layout = QRBlockLayout::of(version, level);
        EXPECT_EQ(layout.correctablePerBlock, limit);
        const Codewords sent = encoded(random.bytes(layout.dataCodewords()), version, level);
        for (int trial = 0; trial < 500; ++trial) {
            Codewords received = sent;
            // Runs through one to four errors above the limit, for 1-L 3 to 6.
            damage(received, layout, 0, limit + 1 + trial % 4, random);
            ASSERT_FALSE(ReedSolomonCodec::decode(received.data, received.ec, version, level));
        }
    }
}

TEST(ReedSolomonCodec, RefusesBuffersThatDoNotFitTheLayout) {
    // These are the sizes of 1-L. All zeros form a valid block, so the first call succeeds and the
    // later refusals come from the one argument that each changes or leaves unfit.
    Bytes data(19);
    Bytes ec(7);
    EXPECT_TRUE(ReedSolomonCodec::decode(data, ec, 1, QRLevel::L));
    EXPECT_FALSE(ReedSolomonCodec::decode(data, ec, 2, QRLevel::L));
    EXPECT_FALSE(ReedSolomonCodec::decode(data, ec, 0, QRLevel::L));
    EXPECT_FALSE(ReedSolomonCodec().encode(data, 41, QRLevel::L, ec));
    EXPECT_FALSE(ReedSolomonCodec().encode(data, 1, static_cast<QRLevel>(4), ec));
    EXPECT_FALSE(ReedSolomonCodec().encode(data, 1, QRLevel::L, {}));
}

const QRNumericCodec kNumeric;
const QRAlphanumericCodec kAlphanumeric;
const QRByteCodec kByte;
const QRJis8Codec kJis8;

// The writer hands out whole bytes, so a payload that ends within a byte has zero bits after it.
// \"9999\" takes 10 + 4 bits and comes back as two bytes.
std::optional<Bytes> payloadOf(const QRTextCodec& codec, std::string_view text) {
    BitWriter payload;
    if (!codec.encode(text, payload)) return std::nullopt;
    return Bytes(payload.bytes().begin(), payload.bytes().end());
}

// The count is in the codec's own units, as in a segment header: bytes for the byte codec,
// characters for the others.
std::optional<std::string> textOf(const QRTextCodec& codec, const Bytes& bytes, int count) {
    BitReader payload(bytes);
    std::string text;
    if (!codec.decode(payload, count, text)) return std::nullopt;
    return text;
}

TEST(QRTextCodecs, ConvertBetweenTextsAndKnownPayloads) {
    const struct {
        const QRTextCodec& codec;
        std::string text;
        int count;
        Bytes payload;
    } kCases[] = {
        {kNumeric, "01234567", 8, {0x03, 0x15, 0x98, 0x60}},
        {kNumeric, "9999", 4, {0xF9, 0xE4}},
        {kNumeric, "", 0, {}},
        {kAlphanumeric, "HELLO WORLD", 11, {0x61, 0x6F, 0x1A, 0x2E, 0x5B, 0x89, 0xA8, 0x68}},
        {kAlphanumeric, "A", 1, {0x28}},
        {kAlphanumeric, "::", 2, {0xFD, 0x00}},
        {kByte, "aé", 3, {0x61, 0xC3, 0xA9}},
        {kJis8, "}\u203E\uFF61\uFF71\uFF9F", 5, {0x7D, 0x7E, 0xA1, 0xB1, 0xDF}},
    };
    for (const auto& [codec, text, count, payload] : kCases) {
        EXPECT_EQ(payloadOf(codec, text), payload) << text;
        EXPECT_EQ(textOf(codec, payload, count), text);
        // One more character might be read out of the padding: \"01234567\" takes 27 of 32 bits
        // and nine digits need only 30. Three more take at least 10 bits, beyond what padding can
        // hold.
        EXPECT_EQ(textOf(codec, payload, count + 3), std::nullopt) << text;
    }
}

TEST(QRTextCodecs, SubstituteOrRefuseCharactersOutsideTheirSets) {
    // Small letters are encoded as capitals: A and B give 10 * 45 + 11 = 461 in 11 bits.
    EXPECT_EQ(payloadOf(kAlphanumeric, "ab"), (Bytes{0x39, 0xA0}));
    // The tilde has no code here, since 0x7E stands for the overline. A substitute is one zero
    // byte per character, even where the character takes two bytes of UTF-8.
    EXPECT_EQ(payloadOf(kJis8, "a~é"), (Bytes{0x61, 0x00, 0x00}));

    EXPECT_EQ(payloadOf(kNumeric, "12a"), std::nullopt);
    EXPECT_EQ(payloadOf(kAlphanumeric, "A!"), std::nullopt);
    // This byte is 'A' with its top bit set, so a lookup that dropped that bit would wrongly
    // accept it. The next two texts end or break off within a UTF-8 sequence.
    EXPECT_EQ(payloadOf(kAlphanumeric, "\xC1"), std::nullopt);
    EXPECT_EQ(payloadOf(kJis8, "\xEF\xBD"), std::nullopt);
    EXPECT_EQ(payloadOf(kJis8, "\xC3z"), std::nullopt);
}

TEST(QRTextCodecs, RefuseValuesThatStandForNoCharacter) {
    // Each value is the first one too large for its field: 1000 in 10 bits, 100 in 7 and 10 in 4.
    // The shifts align the field with the top of the first byte.
    EXPECT_EQ(textOf(kNumeric, {1000 >> 2, 0}, 3), std::nullopt);
    EXPECT_EQ(textOf(kNumeric, {100 << 1}, 2), std::nullopt);
    EXPECT_EQ(textOf(kNumeric, {10 << 4}, 1), std::nullopt);
    // A pair is below 45 * 45 = 2025, a single character below 45. The 11 bits of the pair are
    // split 8 and 3 over two bytes.
    EXPECT_EQ(textOf(kAlphanumeric, {2025 >> 3, (2025 & 7) << 5}, 2), std::nullopt);
    EXPECT_EQ(textOf(kAlphanumeric, {45 << 2}, 1), std::nullopt);
    for (const uint8_t byte : {0x7F, 0x93, 0xA0, 0xE0}) EXPECT_EQ(textOf(kJis8, {byte}, 1), std::nullopt);
}

TEST(QRByteCodec, ChecksUtf8Leniently) {
    const auto accepts = [](const Bytes& bytes) {
        return textOf(kByte, bytes, static_cast<int>(bytes.size())).has_value();
    };
    // Only the first entry, U+100000, is well-formed. The others show which broken sequences still
    // pass, among them a two-byte lead with nothing after it.
    for (const Bytes& bytes :
         std::vector<Bytes>{{0xF4, 0x80, 0x80, 0x80}, {0xC3}, {0xC3, 'a'}, {0xC3, 0xFF}, {0xE2, 0x82, 0xC5}}) {
        EXPECT_TRUE(accepts(bytes)) << testing::PrintToString(bytes);
    }
    // Leniency ends at stray continuation bytes, at leads that UTF-8 never uses (0xC0, 0xC1, 0xF5)
    // and at a three-byte lead without any continuation. Two leads in a row fail even if the
    // second begins a whole character.
    for (const Bytes& bytes : std::vector<Bytes>{{0x80},
                                                 {0xC0, 0x80},
                                                 {0xC3, 0xC1},
                                                 {0xF5, 0x80, 0x80, 0x80},
                                                 {0xE9, 'a'},
                                                 {0xE2, 0xC5},
                                                 {0xC3, 0xC3, 0x80}}) {
        EXPECT_FALSE(accepts(bytes)) << testing::PrintToString(bytes);
    }
}

}  // namespace
}  // namespace kelm
