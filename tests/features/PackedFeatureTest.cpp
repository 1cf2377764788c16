/*
 * Checks the 32-bit word that holds a feature's kind, position, orientation and scale, and the two
 * places that put it behind a descriptor: the list that is saved, loaded and turned back into a
 * frame, and the buffer filled by packFeatures(). Both write the descriptor bytes first and then
 * the word, low byte first, and both group by kind. The word is lossy, so a round trip is compared
 * within one step of a field, while descriptor bytes must match exactly.
 */
#include "features/PackedFeature.h"

#include <algorithm>
#include <array>
#include <sstream>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/BinaryStream.h"
#include "features/Frame.h"
#include "features/PackedFeatureList.h"
#include "support/TestRandom.h"

namespace kelm {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

uint32_t wordOf(const FeaturePoint& feature, Size size) {
    uint32_t word = 0;
    encodePackedFeature(word, feature, size);
    return word;
}

TEST(PackedWord, HasItsFieldsInTheStoredOrder) {
    FeaturePoint feature(639, 479);
    feature.kind = FeatureKind::Contour;
    feature.orientation = -10000;
    feature.scaleCode = 7168;
    // From the low bit up: three bits of kind, ten each for x and y, four each for orientation and
    // scale. y is 512 + (479 - 240) · 1024 / 640 = 894.4, cut to 894, and the angle is (31416 -
    // 10000) / 3927, cut to 5.
    constexpr uint32_t kWord = 5 | 1022 << 3 | 894 << 13 | 5 << 23 | 3 << 27;
    EXPECT_EQ(wordOf(feature, {640, 480}), kWord);

    const std::array<uint8_t, 9> compact = {5, 0x7f, 0x02, 0xdf, 0x01, 0xf0, 0xd8, 0x00, 0x1c};
    // Starting from all ones shows that encoding replaces its own 31 bits and leaves the top bit
    // as it was.
    uint32_t word = 0xffffffff;
    encodePackedFeature(word, compact, {640, 480});
    EXPECT_EQ(word, kWord | 0x80000000);

    FeaturePoint decoded(0, 0, 9, 4);
    decodePackedFeature(word, decoded, {640, 480});
    EXPECT_EQ(decoded.kind, FeatureKind::Contour);
    // Decoding gives the lower end of a step: 1022 · 640 / 1024 = 638.75 becomes 638, and 5 · 3927
    // - 31416 = -11781. Level and object id are not in the word and stay unchanged.
    EXPECT_EQ(decoded.position(), Point2D(638, 478));
    EXPECT_EQ(decoded.orientation, -11781);
    EXPECT_EQ(decoded.scaleCode, 6912);
    EXPECT_EQ(decoded.level, 9);
    EXPECT_EQ(decoded.objectId, 4);
}

TEST(PackedWord, TruncatesAnglesAndClampsScales) {
    FeaturePoint feature;
    for (const auto& [angle, field] : {std::pair(-31416, 0u), {-1, 7u}, {0, 8u}, {31415, 15u}}) {
        feature.orientation = static_cast<int16_t>(angle);
        EXPECT_EQ(kPackedOrientation.of(wordOf(feature, {64, 64})), field) << angle;
    }
    // A step is 512 codes, half an octave, and field 1 starts at 5888. Lower codes fall to 0, and
    // high ones stop at 15 instead of running into the top bit.
    for (const auto& [code, field] : {std::pair(1024, 0u), {5887, 0u}, {5888, 1u}, {6399, 1u}, {20000, 15u}}) {
        feature.scaleCode = static_cast<uint16_t>(code);
        EXPECT_EQ(kPackedScale.of(wordOf(feature, {64, 64})), field) << code;
    }
}

TEST(PackedWord, PositionIsMeasuredFromTheCentreInUnitsOfTheLongerSide) {
    const uint32_t word = wordOf({0, 480}, {320, 640});
    // x is (0 - 160) / 640 and y is (480 - 320) / 640, the height being the longer side. A frame
    // without a size gives -0.5 for both instead of a division by zero.
    EXPECT_EQ(packedWordPosition(word), Vector2D(-0.25f, 0.25f));
    EXPECT_EQ(packedWordPosition(wordOf({7, 9}, {0, 0})), Vector2D(-0.5f, -0.5f));

    // The last argument is the full size of a window, so the offset 0.25 just fits half of 0.5.
    // The radius is inclusive too: offsets of 0.375 and 0.5 make 0.625.
    EXPECT_TRUE(packedWordMatches(word, {0, 0.125f}, {0.5f, 0.25f}));
    EXPECT_FALSE(packedWordMatches(word, {0, 0.125f}, {0.49f, 0.25f}));
    EXPECT_FALSE(packedWordMatches(word, {0, 0.125f}, {0.5f, 0.24f}));
    EXPECT_TRUE(packedWordWithin(word, {0.125f, 0.75f}, 0.625f));
    EXPECT_FALSE(packedWordWithin(word, {0.125f, 0.75f}, 0.62f));
}

/// A frame whose features have random descriptors of up to 16 bytes.
class DescribedFrame : public testing::Test {
protected:
    static constexpr int kCapacity = 60;

    DescribedFrame() { frame->setImageSize(640, 480); }

    FeaturePoint& add(int kind) {
        const int index = frame->featureCount();
        const Size size = frame->imageSize();
        FeaturePoint feature{random.integer(0, size.width - 1), random.integer(0, size.height - 1)};
        feature.kind = static_cast<FeatureKind>(kind);
        feature.orientation = static_cast<int16_t>(random.integer(-31416, 31415));
        // The feature points to its record and the record to the shared bytes, so both must stay
        // in place, and a frame can take at most kCapacity features.
        records[index].data = std::span(bytes).subspan(16 * index, 16);
        feature.setDescriptor(&records[index]);
        return frame->features().emplace_back(feature);
    }

    test::TestRandom random;
    const std::vector<uint8_t> bytes = random.bytes(16 * kCapacity);
    std::array<DescriptorRecord, kCapacity> records;
    const FramePtr frame = makeRef<Frame>();
};

TEST_F(DescribedFrame, ComesBackFromItsStoredList) {
    const std::vector<uint32_t> lengths = {9, 0, 16, 5, 1, 2, 3};
    // A position step is 640 / 1024 pixels in the first size and 2500 / 1024 ≈ 2.44 in the second,
    // hence the tolerances 1 and 3.
    for (const auto& [size, step] : {std::pair(Size(640, 480), 1), {Size(1081, 2500), 3}}) {
        frame->setImageSize(size.width, size.height);
        frame->setFeatures({});
        for (int i = 0; i < kCapacity; ++i) add(i % 7);

        std::stringstream stream;
        ASSERT_TRUE(PackedFeatureList(*frame, lengths).save(stream));
        PackedFeatureList list;
        ASSERT_TRUE(list.load(stream));
        const Frame restored(list);
        EXPECT_EQ(restored.imageSize(), size);
        EXPECT_EQ(restored.storedFeatureCount(), kCapacity);
        ASSERT_EQ(restored.featureCount(), kCapacity);

        std::vector<FeaturePoint> expected = frame->features();
        // The list keeps the frame's order within a kind, which a stable sort reproduces.
        std::stable_sort(expected.begin(), expected.end(), [](auto& a, auto& b) { return a.kind < b.kind; });
        for (int i = 0; i < kCapacity; ++i) {
            const FeaturePoint& before = expected[i];
            const FeaturePoint& after = restored.features()[i];
            ASSERT_EQ(after.kind, before.kind);
            EXPECT_NEAR(after.x, before.x, step);
            EXPECT_NEAR(after.y, before.y, step);
            EXPECT_NEAR(after.orientation, before.orientation, 3928);
            EXPECT_TRUE(std::ranges::equal(before.descriptorData().first(lengths[static_cast<size_t>(before.kind)]),
                                           after.descriptorData()));
        }
    }
}

TEST_F(DescribedFrame, ListHoldsOnlyFeaturesWithKindLengthAndDescriptor) {
    // -1 and 7 are no kinds, 2 has no entry in the two lengths, and the next feature has no
    // descriptor, so only the last one is stored.
    for (const int kind : {-1, 7, 2}) add(kind);
    add(0).setDescriptor(nullptr);
    const FeaturePoint packed = add(1);

    const PackedFeatureList list(*frame, std::vector<uint32_t>{3, 3});
    ASSERT_EQ(list.entryCount(), 1u);
    ASSERT_EQ(list.findEntry(1).bytes.size(), 7u);
    EXPECT_EQ(loadLittleEndian<uint32_t>(&list.findEntry(1).bytes[3]), wordOf(packed, {640, 480}));

    std::stringstream stream;
    ASSERT_TRUE(list.save(stream));
    const std::string stored = stream.str();
    EXPECT_EQ(stored.substr(8 + 16 + 7), "\x80\x02\xe0\x01");

    // Each shorter prefix must fail to load. The list starts as a full copy, so it must also lose
    // its old entries on failure.
    for (size_t length = 0; length < stored.size(); ++length) {
        std::istringstream cut(stored.substr(0, length));
        PackedFeatureList loaded = list;
        EXPECT_FALSE(loaded.load(cut));
        EXPECT_EQ(loaded.entryCount(), 0u);
    }
}

TEST(PackedFeatureList, ArraysTooNarrowForAWordGiveNoFeatures) {
    // Three bytes cannot hold the four-byte word and 9 is no kind, which leaves the two records of
    // the second array.
    const ArrayDescriptor arrays[] = {{0, 3, 5}, {1, 4, 2}, {9, 8, 1}};
    const PackedFeatureList list(arrays, 64, 48);
    const Frame frame(list);
    EXPECT_EQ(frame.featureCount(), 2);
    EXPECT_EQ(frame.storedFeatureCount(), 2);
}

TEST_F(DescribedFrame, PacksIntoABufferGroupedByKind) {
    for (const int kind : {2, -1, 0, 7, 2}) add(kind);
    add(4).setDescriptor(nullptr);
    frame->setObjectHint(6);

    // Room for three records of 5 + 4 bytes. The output starts with an old pointer and hint, which
    // packing must replace.
    std::vector<uint8_t> buffer(3 * 9, 0xff);
    PackedFeatureGroups out{{{buffer.data()}}, 0};
    ASSERT_TRUE(frame->packFeatures(5, buffer, out));
    EXPECT_EQ(out.objectHint, 6);
    EXPECT_THAT(out.groups, ElementsAre(ElementsAre(&buffer[9]), IsEmpty(), ElementsAre(&buffer[0], &buffer[18])));
    EXPECT_TRUE(std::equal(&buffer[9], &buffer[14], frame->feature(3).descriptorData().begin()));
    EXPECT_EQ(loadLittleEndian<uint32_t>(&buffer[14]), wordOf(frame->feature(3), {640, 480}));

    // A length of 0 skips the kind altogether, so the records of kind 2, now 3 + 4 bytes long,
    // begin at 0 and 7.
    ASSERT_TRUE(frame->packFeatures(std::vector<uint32_t>{0, 1, 3}, buffer, out));
    EXPECT_THAT(out.groups, ElementsAre(IsEmpty(), IsEmpty(), ElementsAre(&buffer[0], &buffer[7])));
    ASSERT_TRUE(frame->packFeatures(std::vector<uint32_t>{2}, buffer, out));
    EXPECT_THAT(out.groups, ElementsAre(ElementsAre(&buffer[0])));

    // A length beyond the descriptor's is filled with zeros.
    ASSERT_TRUE(frame->packFeatures(20, buffer, out));
    EXPECT_TRUE(std::ranges::equal(std::span(buffer).first(16), frame->feature(1).descriptorData()));
    EXPECT_THAT(std::span(buffer).subspan(16, 4), testing::Each(0));
}

TEST_F(DescribedFrame, PackingStopsAtTheLastRecordThatFits) {
    for (int i = 0; i < 3; ++i) add(0);
    const std::vector<uint32_t> lengths = {5};
    PackedFeatureGroups out;
    EXPECT_FALSE(frame->packFeatures(5, {}, out));
    EXPECT_FALSE(frame->packFeatures(lengths, {}, out));

    for (size_t size = 1; size <= 27; ++size) {
        std::vector<uint8_t> buffer(size);
        // With one length for all kinds, a non-empty buffer gives true even if no record fits.
        // With lengths per kind, the result is true only when all three records, 27 bytes, fit.
        EXPECT_TRUE(frame->packFeatures(5, buffer, out));
        ASSERT_EQ(out.groups.empty(), size < 9);
        EXPECT_EQ(size < 9 ? 0 : out.groups[0].size(), size / 9);
        EXPECT_EQ(frame->packFeatures(lengths, buffer, out), size == 27);
    }
}

}  // namespace
}  // namespace kelm
