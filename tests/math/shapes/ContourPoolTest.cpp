/*
 * Tests a point list of fixed capacity and a pool that hands out such lists from one shared run of
 * points. The newest list is open and may use all the points that remain; asking for the next one
 * closes it at its current size, so the next begins right behind it. Both classes can also work on
 * storage supplied by the caller.
 */
#include "math/shapes/ContourPool.h"

#include <array>
#include <utility>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace kelm {
namespace {

using ::testing::ElementsAre;

TEST(PointList16, DropsPointsBeyondItsCapacityAndReusesItsStorage) {
    PointList16 list(2);
    for (int i = 1; i <= 3; ++i) list.append({i, -i});
    EXPECT_THAT(list.points(), ElementsAre(Point2D(1, -1), Point2D(2, -2)));

    const Point2D* storage = list.begin();
    // Reserving less than the present capacity empties the list but keeps its buffer.
    list.reserve(1);
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(list.capacity(), 2);
    EXPECT_EQ(list.begin(), storage);

    list.reserve(3);
    list.resize(9);
    EXPECT_THAT(list.points(), ElementsAre(Point2D(), Point2D(), Point2D()));
}

TEST(PointList16, WritesToAttachedStorageAlsoAfterAMove) {
    std::array storage{Point2D(1, 2), Point2D(3, 4)};
    PointList16 list(5);
    list.attach(storage);
    list.setTracedLength(7);

    PointList16 moved = std::move(list);
    moved[1] = {5, 6};
    EXPECT_TRUE(moved.full());
    EXPECT_EQ(moved.tracedLength(), 7);
    EXPECT_THAT(storage, ElementsAre(Point2D(1, 2), Point2D(5, 6)));
}

TEST(ContourPool, LaysListsBackToBackUntilNoneIsLeft) {
    ContourPool pool(3, 5);
    for (int i = 0; i < 3; ++i) {
        PointList16* list = pool.nextContour();
        ASSERT_NE(list, nullptr);
        // The capacity is whatever earlier lists left over: 5, then 3, then 1, so the third list
        // drops its second point.
        EXPECT_EQ(list->capacity(), 5 - 2 * i);
        list->append({i, 0});
        list->append({i, 1});
    }
    EXPECT_EQ(pool.nextContour(), nullptr);

    const std::span<PointList16> lists = pool.contours();
    ASSERT_EQ(lists.size(), 3u);
    EXPECT_TRUE(lists[0].full());
    EXPECT_EQ(lists[0].end(), lists[1].begin());
    EXPECT_THAT(lists[1].points(), ElementsAre(Point2D(1, 0), Point2D(1, 1)));
    EXPECT_THAT(lists[2].points(), ElementsAre(Point2D(2, 0)));
    // The open list isn't counted: the first two hold 2 + 2 = 4 points, although the third has one
    // as well.
    EXPECT_EQ(pool.usedPoints(), 4);
    EXPECT_EQ(pool.freePoints(), 1);
}

TEST(ContourPool, TakesBackTheOpenListOrAllOfThem) {
    std::array<PointList16, 2> lists;
    std::array<Point2D, 4> points;
    ContourPool pool(1, 1);
    pool.attach(lists, points);

    pool.nextContour()->append({1, 1});
    pool.nextContour()->append({2, 2});
    pool.dropOpenContour();
    // With no list open, a second drop must leave the closed list alone.
    pool.dropOpenContour();
    EXPECT_EQ(pool.contours().size(), 1u);
    pool.nextContour()->append({3, 3});
    EXPECT_THAT(points, ElementsAre(Point2D(1, 1), Point2D(3, 3), Point2D(), Point2D()));

    pool.mask(2)[1] = 128;
    pool.clear();
    EXPECT_TRUE(pool.contours().empty());
    EXPECT_EQ(pool.nextContour()->capacity(), 4);
    EXPECT_EQ(pool.mask(3)[1], 128);
}

}  // namespace
}  // namespace kelm
