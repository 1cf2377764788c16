/*
 * Pins the byte layout that BinaryWriter produces and the way BinaryReader takes it back,
 * including what a short stream or a false count gives. Expected bytes are spelled out, so an
 * error made alike in writer and reader cannot cancel out.
 */
#include "core/BinaryStream.h"

#include <sstream>
#include <string>

#include <gmock/gmock.h>

namespace kelm {
namespace {

using namespace std::string_literals;
using testing::ElementsAre;
using testing::IsEmpty;

TEST(BinaryStream, StoresFieldsLittleEndianWithoutPadding) {
    std::stringstream stream;
    BinaryWriter writer(stream);
    constexpr int16_t kPair[] = {-2, 3};
    writer.write<uint8_t>(7);
    writer.write<float>(1.0f);
    writer.writeArray(std::span(kPair));
    // The s suffix keeps the zero bytes, at which a plain C string would end. The nine bytes are
    // 07, then 1.0f as 00 00 80 3f, -2 as fe ff and 3 as 03 00.
    ASSERT_EQ(stream.str(), "\x07\x00\x00\x80\x3f\xfe\xff\x03\x00"s);

    BinaryReader reader(stream);
    EXPECT_TRUE(reader.skip(1));
    // Nine bytes less the skipped one leave four for the float and two for each integer.
    EXPECT_EQ(reader.remaining(), 8u);
    EXPECT_EQ(reader.read<float>(), 1.0f);
    EXPECT_THAT(reader.readVector<int16_t>(2), ElementsAre(-2, 3));
    EXPECT_TRUE(reader.ok());
    EXPECT_FALSE(reader.skip(1));
}

TEST(BinaryStream, PutsACountBeforeACountedArray) {
    std::stringstream stream;
    BinaryWriter(stream).writeCounted(std::vector<int16_t>{-2, 3});
    // The count takes four bytes and gives elements, not bytes: 2 here for four bytes of data.
    ASSERT_EQ(stream.str(), "\x02\x00\x00\x00\xfe\xff\x03\x00"s);
    EXPECT_THAT(BinaryReader(stream).readCounted<int16_t>(), ElementsAre(-2, 3));
}

TEST(BinaryStream, AShortReadGivesZerosAndStaysFailed) {
    std::istringstream stream("abc");
    BinaryReader reader(stream);
    // Three bytes cannot fill four, and the result is zero rather than a partly filled value.
    EXPECT_EQ(reader.read<uint32_t>(), 0u);
    EXPECT_EQ(reader.read<uint8_t>(), 0);
    EXPECT_FALSE(reader.ok());
}

TEST(BinaryStream, AFalseCountFailsInsteadOfAllocating) {
    std::istringstream stream("abcdefgh");
    BinaryReader reader(stream);
    // The count asks for 2^62 bytes from a stream of eight.
    EXPECT_THAT(reader.readVector<uint32_t>(uint64_t{1} << 60), IsEmpty());
    EXPECT_FALSE(reader.ok());
}

TEST(BinaryStream, AFalseCountFailsBeforeReadingWhereTheStreamKnowsItsLength) {
    constexpr size_t kBytes = 300000;
    std::istringstream stream(std::string(kBytes, 'x'));
    BinaryReader reader(stream);
    // 150001 elements need 300002 bytes, two more than there are. The exact count of 150000 must
    // still succeed below.
    EXPECT_THAT(reader.readVector<uint16_t>(kBytes / 2 + 1), IsEmpty());
    EXPECT_FALSE(reader.ok());
    // Nothing was read, so no memory was taken for the count.
    EXPECT_EQ(stream.rdbuf()->pubseekoff(0, std::ios::cur, std::ios::in), 0);

    std::istringstream exact(std::string(kBytes, 'x'));
    EXPECT_EQ(BinaryReader(exact).readVector<uint16_t>(kBytes / 2).size(), kBytes / 2);
}

}  // namespace
}  // namespace kelm
