/*
 * Checks that a number converted to a narrower or differently signed type stops at the nearest end
 * of its range.
 */
#include "core/Saturate.h"

#include <cmath>
#include <cstdint>

#include <gtest/gtest.h>

namespace kelm {
namespace {

TEST(SaturateCast, TruncatesFloatsAndStopsAtTheEndsOfTheRange) {
    constexpr std::pair<float, int32_t> kCases[] = {
        {2.9f, 2},
        {-2.9f, -2},
        {2147483520.0f, 2147483520},  // the last float that fits
        {2147483648.0f, INT32_MAX},
        {-3e9f, INT32_MIN},
        {INFINITY, INT32_MAX},
        {NAN, 0},
    };
    for (const auto& [value, expected] : kCases) EXPECT_EQ(saturateCast<int32_t>(value), expected) << value;
    // The second argument replaces the 0 that NaN otherwise gives.
    EXPECT_EQ(saturateCast<int16_t>(NAN, INT16_MIN), INT16_MIN);
}

TEST(SaturateCast, ComparesIntegersByValueWhateverTheirSigns) {
    // A plain conversion would turn -1 into UINT32_MAX, and UINT32_MAX into -1.
    EXPECT_EQ(saturateCast<uint32_t>(-1), 0u);
    EXPECT_EQ(saturateCast<int32_t>(UINT32_MAX), INT32_MAX);
    EXPECT_EQ(saturateCast<uint8_t>(200), 200);
}

}  // namespace
}  // namespace kelm
