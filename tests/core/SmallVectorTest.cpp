/*
 * Takes a vector with room for two values past that room and back, with copies made on either side
 * that must not change.
 */
#include "core/SmallVector.h"

#include <gmock/gmock.h>

namespace kelm {
namespace {

using testing::ElementsAre;

TEST(SmallVector, KeepsItsValuesWhenItOutgrowsItsInlineRoomAndShrinksAgain) {
    SmallVector<int, 2> values{1, 2};
    const SmallVector<int, 2> inlineCopy = values;
    values.push_back(3);
    const SmallVector<int, 2> spilledCopy = values;

    values.resize(1);
    // Growing again must give 0, not the 2 that stood here before.
    values.resize(2);
    EXPECT_THAT(values, ElementsAre(1, 0));
    values.resize(0);
    values.resize(1);
    EXPECT_THAT(values, ElementsAre(0));
    EXPECT_THAT(inlineCopy, ElementsAre(1, 2));
    EXPECT_THAT(spilledCopy, ElementsAre(1, 2, 3));
}

}  // namespace
}  // namespace kelm
