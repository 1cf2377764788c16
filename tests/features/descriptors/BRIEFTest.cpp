/*
 * Checks the binary descriptors by computing each block of bits a second, slower way and comparing
 * whole records. The helpers build features, run a descriptor through its required sequence of
 * calls, and lay out expected records: test bits, then a count of the ones, and for pyramid
 * descriptors a leading level byte before one block per level. Other tests cover the table of
 * turned test points, the distance functions with their early exit and malformed records, and who
 * owns the memory of a record. That memory belongs to the frame, not to the descriptor.
 */
#include "features/descriptors/BRIEF.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <numbers>
#include <sstream>
#include <thread>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/Settings.h"
#include "features/PackedFeatureList.h"
#include "features/descriptors/PyramidBRIEF.h"
#include "support/Images.h"
#include "support/TestRandom.h"

namespace kelm {
namespace {

using Bytes = std::vector<uint8_t>;

FeaturePoint featureAt(int x, int y, int orientation = 0, int scaleCode = kUnitScaleCode, int levelCode = 0) {
    FeaturePoint feature(x, y);
    feature.orientation = static_cast<int16_t>(orientation);
    feature.scaleCode = static_cast<uint16_t>(scaleCode);
    feature.levelCode = static_cast<int8_t>(levelCode);
    return feature;
}

// The order matters: without a frame allocateRecord() returns null, and compute() reads the image
// set before. The bytes are copied out because the record lives in a frame that only the
// descriptor holds, and the next setFrame() lets go of it.
Bytes recordOf(FeatureDescriptor& descriptor, const ImagePtr& image, const FeaturePoint& feature) {
    descriptor.setImage(image);
    descriptor.setFrame(makeRef<Frame>());
    descriptor.reserveRecords(1);
    DescriptorRecord& record = *descriptor.allocateRecord();
    descriptor.compute(record, feature);
    EXPECT_EQ(record.data.size(), static_cast<size_t>(descriptor.recordLength()));
    return {record.data.begin(), record.data.end()};
}

int onesIn(const Bytes& bytes) {
    int ones = 0;
    for (const uint8_t byte : bytes) ones += std::popcount(byte);
    return ones;
}

// The count is kept modulo 256, which matters for 64-byte blocks: 448 ones are stored as 192.
Bytes withOnesCount(Bytes bits) {
    bits.push_back(static_cast<uint8_t>(onesIn(bits)));
    return bits;
}

/// The record of a pyramid descriptor that has `block` at `level`.
Bytes atLevel(const Bytes& block, int level, int levels) {
    Bytes record(1 + levels * block.size());
    record[0] = static_cast<uint8_t>(level);
    std::copy(block.begin(), block.end(), &record[1 + level * block.size()]);
    return record;
}

/// The block from pixel sums over the descriptor's own points, stretched by `stretch`.
Bytes naiveBlock(const BRIEF& descriptor, const Image& image, Point2D centre, int bin, int stretch = 1) {
    // The table holds one full set of points for each of the 36 directions, so a bin starts at a
    // multiple of the set size.
    const std::span points = descriptor.testLocations().subspan(bin * descriptor.testPointCount());
    const auto sumAt = [&](int index) {
        const int half = 3 * stretch;
        // The box shrinks to a small image and is then pushed fully inside it, so every box for
        // one image and stretch has the same area and raw sums compare without dividing. A 30 x 5
        // image gives boxes of 7 x 5, and a 1 x 1 image makes all sums equal.
        const int width = std::min(2 * half + 1, image.width());
        const int height = std::min(2 * half + 1, image.height());
        const int left = std::clamp(centre.x + stretch * points[index].x - half, 0, image.width() - width);
        const int top = std::clamp(centre.y + stretch * points[index].y - half, 0, image.height() - height);
        int sum = 0;
        for (int i = 0; i < width * height; ++i) sum += image.pixelAt(left + i % width, top + i / width);
        return sum;
    };

    // Paired tests use two points of their own per bit. Chained tests share them, each bit
    // comparing a point with the next, so 64 bits need 65 points.
    const int step = descriptor.testPointCount() == 2 * descriptor.bitCount() ? 2 : 1;
    Bytes bits(descriptor.bitCount() / 8);
    for (int i = 0; i < descriptor.bitCount(); ++i) {
        // The first test lands in the highest bit of the first byte, and equal sums leave a zero.
        if (sumAt(step * i) < sumAt(step * i + 1)) bits[i / 8] |= 0x80 >> i % 8;
    }
    return withOnesCount(bits);
}

TEST(BRIEF, StatesItsSizesAndLimits) {
    const BRIEF brief(8);
    EXPECT_EQ(brief.describe(), "BRIEF-8, Patch size 37, Blur size 7");
    EXPECT_EQ(brief.recordLength(), 9);
    EXPECT_EQ(brief.patchSize(), 37);
    EXPECT_TRUE(brief.isBinary());
    EXPECT_FALSE(brief.needsColour());
    EXPECT_EQ(brief.maxDistance(), 28);
    EXPECT_EQ(brief.distanceStep(), 4);
    // The gap is 3 both times, so the ratio decides: 10/13 is about 0.77 and passes, while 12/15
    // is 0.8 and does not.
    EXPECT_TRUE(brief.isDistinctive(10, 13));
    EXPECT_FALSE(brief.isDistinctive(12, 15));
    EXPECT_EQ(BRIEF(6).distanceFunction(), nullptr);

    const ChainPyramidBRIEF chain(8, 4, 400);
    EXPECT_EQ(chain.describe(), "BRIEF-8, Patch size 37, Blur size 7, Pyramid size 4, Chained");
    // One level byte and four blocks of 8 + 1 bytes make 37. A level count of 0, below, is treated
    // as one level and gives 10.
    EXPECT_EQ(chain.recordLength(), 37);
    EXPECT_EQ(chain.testPointCount(), 65);
    EXPECT_EQ(PyramidBRIEF(8, 0, 400).recordLength(), 10);
    EXPECT_EQ(PyramidBRIEF(64, 1, 400).distanceFunction(), nullptr);
}

TEST(BRIEF, DrawsTestsInsideThePatchAndTurnsThem36Ways) {
    const BRIEF pairs(16);
    const ChainPyramidBRIEF chain(16, 1, 400);
    // In the paired table only points 0 and 1, 2 and 3 and so on form tests, hence the step of 2;
    // in a chain all neighbours do.
    for (const auto& [descriptor, step] : {std::pair<const BRIEF*, int>(&pairs, 2), {&chain, 1}}) {
        const std::span points = descriptor->testLocations();
        const int count = descriptor->testPointCount();
        ASSERT_EQ(std::ssize(points), 36 * count);
        for (int i = 1; i < count; i += step) EXPECT_GE(squaredDistance(points[i], points[i - 1]), 50);

        for (int i = 0; i < 36 * count; ++i) {
            const Point2D base = points[i % count];
            // The integer division comes first on purpose: it gives the bin, and each bin turns
            // the points by another 10 degrees. The tolerance of 0.501 allows for rounding to
            // whole pixels.
            const double angle = i / count * std::numbers::pi / 18;
            ASSERT_LT(base.length(), 15);
            ASSERT_NEAR(points[i].x, base.x * std::cos(angle) - base.y * std::sin(angle), 0.501);
            ASSERT_NEAR(points[i].y, base.x * std::sin(angle) + base.y * std::cos(angle), 0.501);
        }
    }
}

TEST(BRIEF, BitsCompareBoxSumsAlsoAtTheEdgesOfSmallImages) {
    BRIEF brief(8);
    // Angles go to the nearest step of 10 degrees, about 1745 units, so the first switch falls
    // between 872 and 873. Negative angles wrap: -873 goes to bin 35, and -32768, about -187.7
    // degrees or 172.3, to bin 17.
    const std::pair<int, int> binsOfAngles[] = {{-1, 0}, {872, 0}, {873, 1}, {-873, 35}, {31416, 18}, {-32768, 17}};
    for (const Size size : {Size(64, 48), Size(30, 5), Size(1, 1)}) {
        const ImagePtr image = test::noiseImage(size.width, size.height);
        for (const Point2D centre : {Point2D(30, 24), Point2D(3, 3), Point2D(60, 44), Point2D(-32768, 32767)}) {
            for (const auto& [angle, bin] : binsOfAngles) {
                EXPECT_EQ(recordOf(brief, image, featureAt(centre.x, centre.y, angle)),
                          naiveBlock(brief, *image, centre, bin))
                    << size.width << ": " << centre.x << " at " << angle;
            }
        }
    }
}

TEST(BRIEF, FollowsAQuarterTurnOfTheImage) {
    BRIEF brief(32);
    const ImagePtr image = test::noiseImage(61, 61);
    // The pixel right of the centre, (35, 30), moves to (30, 35) below it, which is a positive
    // quarter turn with y downward. The odd size keeps (30, 30) in place.
    const ImagePtr turned = test::greyImage(61, 61, [&](int x, int y) { return image->pixelAt(y, 60 - x); });
    const Bytes upright = recordOf(brief, image, featureAt(30, 30));
    EXPECT_EQ(recordOf(brief, turned, featureAt(30, 30, 15708)), upright);
    EXPECT_NE(recordOf(brief, turned, featureAt(30, 30)), upright);
}

TEST(BRIEF, WritesZeroBitsWithoutPixelsToRead) {
    BRIEF brief(8);
    ChainPyramidBRIEF chain(8, 2, 0);
    for (const ImagePtr& image : {ImagePtr(), makeRef<Image>(), test::flatImage(0, 0, 0)}) {
        EXPECT_EQ(recordOf(brief, image, featureAt(5, 5)), Bytes(9));
        EXPECT_EQ(recordOf(chain, image, featureAt(5, 5)), Bytes(19));
    }
    // With a minimum level size of 0, even an image full of pixels gives the zero record.
    EXPECT_EQ(recordOf(chain, test::noiseImage(40, 40), featureAt(5, 5)), Bytes(19));
}

TEST(BRIEF, SavedLocationsRebuildTheSameTable) {
    const BRIEF saved(8);
    Settings settings;
    ASSERT_TRUE(saved.saveParameters("Brief", settings));
    EXPECT_EQ(settings.intOr("Brief", "descriptorLength", 0), 9);

    std::istringstream text(settings.getValue("Brief", "testLocations").value());
    EXPECT_EQ(text.str().back(), ' ');
    std::vector<Point2D> base;
    for (int x = 0, y = 0; text >> x >> y;) base.emplace_back(x, y);

    BRIEF loaded(8);
    // Only the 128 unturned points are saved, two for each of 64 bits, and the other 35 directions
    // are worked out again. The refused lists of 127 and 129 points must leave the table as it
    // was.
    ASSERT_TRUE(loaded.rotateTestLocations(base));
    EXPECT_FALSE(loaded.rotateTestLocations(std::vector<Point2D>(127)));
    EXPECT_FALSE(loaded.rotateTestLocations(std::vector<Point2D>(129)));
    EXPECT_THAT(loaded.testLocations(), testing::ElementsAreArray(saved.testLocations()));
}

TEST(BRIEF, DistanceCountsDifferingBitsUnlessTheOnesRuleOutAMatch) {
    test::TestRandom random;
    for (const int byteCount : {4, 8, 16, 32, 64}) {
        SCOPED_TRACE(byteCount);
        const BRIEF brief(byteCount);
        const auto distance = [&](const Bytes& a, const Bytes& b) {
            return brief.distanceFunction()(withOnesCount(a), withOnesCount(b));
        };
        for (int trial = 0; trial < 50; ++trial) {
            const Bytes a = random.bytes(byteCount);
            Bytes b = a;
            Bytes flips(byteCount);
            // Flipping bits in every fourth byte only keeps the distance to at most 2 bits per
            // byte, under the limit of 3.5 at which the early exit answers.
            for (int i = 0; i < byteCount / 4; ++i) flips[4 * i] = random.byte();
            for (int i = 0; i < byteCount; ++i) b[i] ^= flips[i];
            ASSERT_EQ(distance(a, b), onesIn(flips));
        }
        EXPECT_EQ(distance(Bytes(byteCount, 0x0f), Bytes(byteCount, 0xf0)), 8 * byteCount);
        // Eight bytes hold 8 and 56 ones. The counts alone differ by 48, more than 28, so the
        // limit of 28 is returned instead of the true 48. With 64 bytes the stored counts are 64
        // and 192 and the full distance of 384 comes back.
        EXPECT_EQ(distance(Bytes(byteCount, 0x01), Bytes(byteCount, 0x7f)),
                  byteCount < 64 ? byteCount * 7 / 2 : byteCount * 6);
    }
}

TEST(PyramidBRIEF, StretchesItsTestsByTheScaleOnTheDescribingLevel) {
    struct Case {
        int minLevelSize;
        int scaleCode;
        int level;
        int stretch;
        int patchSize;
    };
    // The image is 160 pixels wide. Code 7168 doubles the tests: at a minimum of 160 they are
    // stretched on level 0, while 159 permits a step to level 1 without stretching. In the last
    // case the levels stop at a width of 40, and the remaining factor of 2 becomes the stretch.
    const Case cases[] = {
        {160, 6144, 0, 1, 37}, {160, kUnsetScaleCode, 0, 1, 37}, {160, 7168, 0, 2, 37}, {159, 7168, 1, 1, 45},
        {40, 9216, 2, 2, 61},
    };
    const ImagePtr image = test::noiseImage(160, 120);
    for (const Case& c : cases) {
        PyramidBRIEF pairs(8, 1, c.minLevelSize);
        ChainPyramidBRIEF chain(8, 1, c.minLevelSize);
        for (PyramidBRIEF* descriptor : std::initializer_list<PyramidBRIEF*>{&pairs, &chain}) {
            const Point2D centre(81 >> c.level, 59 >> c.level);
            const Bytes block = naiveBlock(*descriptor, *image->getPyramidLevel(c.level), centre, 3, c.stretch);
            // The level byte stays 0 whatever level was read, as it follows the feature's level
            // code and not its scale.
            EXPECT_EQ(recordOf(*descriptor, image, featureAt(81, 59, 5236, c.scaleCode)), atLevel(block, 0, 1))
                << descriptor->describe() << ", code " << c.scaleCode << " on level " << c.level;
            EXPECT_EQ(descriptor->patchSize(), c.patchSize);
        }
    }
}

TEST(PyramidBRIEF, FillsOneBlockWithinItsLevelsAndSurvivesAnyScale) {
    ChainPyramidBRIEF chain(8, 3, 400);
    const ImagePtr image = test::noiseImage(64, 48);
    const Bytes block = naiveBlock(chain, *image, {30, 20}, 0);
    // Codes outside the three levels go to the nearest one: -4 to level 0, and 3 and 127 to level
    // 2.
    for (const auto& [code, level] : {std::pair(-4, 0), {1, 1}, {3, 2}, {127, 2}}) {
        EXPECT_EQ(recordOf(chain, image, featureAt(30, 20, 0, kUnitScaleCode, code)), atLevel(block, level, 3));
    }
    // Every box is then the whole image.
    EXPECT_EQ(recordOf(chain, image, featureAt(30, 20, 0, 65535)), Bytes(28));
}

TEST(PyramidBRIEF, ComparesRecordsOnTheLowerOfTheirLevels) {
    for (const auto& [byteCount, maxDistance] : {std::pair(4, 14), {8, 28}, {16, 56}, {32, 112}}) {
        SCOPED_TRACE(byteCount);
        const auto distance = PyramidBRIEF(byteCount, 3, 400).distanceFunction();
        // The last byte of a block tells whether the blocks of each level are found where they lie.
        const auto block = [&](uint8_t first, uint8_t last) {
            Bytes bits(byteCount);
            bits.front() = first;
            bits.back() |= last;
            return withOnesCount(bits);
        };
        const Bytes low = atLevel(block(1, 3), 0, 3);
        const Bytes high = atLevel(block(0xff, 0), 2, 3);
        EXPECT_EQ(distance(high, atLevel(block(0xf0, 1), 2, 3)), 5);
        // The lower level is 0, where the high record has only zeros. The low one has 1 and 3
        // there, three ones in all.
        EXPECT_EQ(distance(high, low), 3);
        EXPECT_EQ(distance(low, {}), maxDistance);
    }
}

TEST(FeatureDescriptor, RecordsComeFromTheFrameOnAnyThreadAndLastThroughItsClone) {
    const ImagePtr image = test::noiseImage(80, 60);
    BRIEF brief(8);
    EXPECT_EQ(brief.allocateRecord(), nullptr);

    FramePtr frame = makeRef<Frame>();
    for (int i = 0; i < 40; ++i) frame->features().push_back(featureAt(2 * i, i));
    brief.setImage(image);
    brief.setFrame(frame);
    brief.reserveRecords(frame->featureCount());
    const auto describeEveryOther = [&](int first) {
        // Features count from 1. The worker takes the odd ones and this thread the even ones, so
        // no feature is written twice, yet both draw records from the same descriptor and frame.
        for (int i = first; i <= frame->featureCount(); i += 2) {
            DescriptorRecord* record = brief.allocateRecord();
            brief.compute(*record, frame->feature(i));
            frame->feature(i).setDescriptor(record);
        }
    };
    std::thread worker(describeEveryOther, 1);
    describeEveryOther(2);
    worker.join();
    // The descriptor has to drop its reference, or the reset below would not release the original
    // frame and the clone's hold on the records would go untested.
    brief.setFrame(nullptr);
    EXPECT_EQ(frame->referenceCount(), 1u);

    frame->setSelfPose(0, 0);
    const FramePtr clone = Frame::clone(frame, 0);
    frame.reset();
    for (const FeaturePoint& feature : clone->features()) {
        // Another frame's records would land in the memory of the first, had that been given back.
        const Bytes expected = recordOf(brief, image, feature);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(feature.descriptor) % alignof(DescriptorRecord), 0u);
        EXPECT_EQ(Bytes(feature.descriptorData().begin(), feature.descriptorData().end()), expected);
    }
}

TEST(FeatureDescriptor, KeepsItsDistanceWithinRecordsFromAStoredList) {
    const BRIEF brief(8);
    const ChainPyramidBRIEF chain(8, 4, 400);
    struct Case {
        const FeatureDescriptor& descriptor;
        uint32_t elementSize;
        uint8_t fill;  // Of the level byte, test bytes and counts alike.
        int distance;
    };
    // Each element has 4 bytes besides its record, and both are filled alike, so a well-formed
    // pair has distance 0. An empty record, one a byte short, or a level byte past the last level,
    // 3, gives the maximum of 28 instead of a read outside the record.
    const Case cases[] = {
        {brief, 9 + 4, 5, 0},  {brief, 4, 5, 28},      {brief, 8 + 4, 5, 28},
        {chain, 37 + 4, 3, 0}, {chain, 37 + 4, 4, 28}, {chain, 37 + 4, 200, 28},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.descriptor.describe() << ", elements of " << c.elementSize);
        const ArrayDescriptor array[] = {{0, c.elementSize, 2}};
        PackedFeatureList list(array, 64, 48);
        const std::span<uint8_t> bytes = list.findEntry(0).bytes;
        std::fill(bytes.begin(), bytes.end(), c.fill);
        const Frame frame(list);
        ASSERT_EQ(frame.featureCount(), 2);
        EXPECT_EQ(c.descriptor.distanceFunction()(frame.feature(1).descriptorData(), frame.feature(2).descriptorData()),
                  c.distance);
    }
}

}  // namespace
}  // namespace kelm
