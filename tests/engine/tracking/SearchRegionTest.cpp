/*
 * Checks how two relative corners become a pixel rectangle and a verdict on its use. A region is
 * made by unprojecting pixels; project or projectWithSize then turns the corners back into a
 * rectangle clipped to the image, so the tests expect the pixels they put in. The valid flag
 * steers what later calls on the same region do.
 */
#include "engine/tracking/SearchRegion.h"

#include <limits>

#include <gtest/gtest.h>

#include "support/Geometry.h"

namespace kelm {
namespace {

/// A relative region whose corners lie in the middle of the given pixels.
ImageRegion regionAt(const Rect& pixels, const Camera& camera) {
    // The half pixel keeps a small float error on the way to the plane and back from tipping a
    // corner into the next pixel.
    const auto corner = [&](Point2D p) { return camera.unproject({p.x + 0.5f, p.y + 0.5f, 1}).xy(); };
    ImageRegion region;
    region.setRelativeRect(corner(pixels.topLeft()), corner(pixels.bottomRight()));
    return region;
}

TEST(SearchRegion, IsValidOnlyAtAUsefulSizeAfterClipping) {
    const struct {
        int imageWidth;
        Rect pixels;
        bool valid;
    } cases[] = {
        {640, {10, 10, 39, 100}, false},  {640, {10, 10, 40, 100}, true},     {640, {10, 10, 100, 39}, false},
        {640, {10, 10, 100, 329}, true},  {640, {10, 10, 100, 330}, false},   {640, {10, 10, 330, 100}, false},
        {1280, {10, 10, 409, 100}, true}, {1280, {10, 10, 410, 100}, false},  {640, {-50, 10, 29, 100}, false},
        {640, {-500, -9, 30, 100}, true}, {640, {600, 400, 2000, 900}, true},
    };
    // Sizes count after clipping: 10 to 39 is 29 pixels and fails, 10 to 40 passes. The upper
    // bound grows with the image: 319 passes and 320 fails at width 640, 399 and 400 at width
    // 1280.
    for (const auto& [imageWidth, pixels, valid] : cases) {
        SCOPED_TRACE(testing::PrintToString(pixels));
        ImageRegion region = regionAt(pixels, Camera(imageWidth, 480, 1.5f));
        projectWithSize(region, imageWidth, 480, 1.5f);
        EXPECT_EQ(region.valid, valid);
        EXPECT_EQ(region.rect, Rect::intersection(pixels, Rect(0, 0, imageWidth, 480)));
    }
}

TEST(SearchRegion, SurvivesWildCornersAndACameraWithoutSize) {
    const Camera camera(640, 480, 1);
    ImageRegion region = regionAt({600, 400, 620, 420}, camera);
    // Finite but far beyond the range of int, so the corner has to end at the image border.
    region.corners[1] = {1e20f, 1e20f};
    project(region, camera);
    EXPECT_TRUE(region.valid);
    EXPECT_EQ(region.rect, Rect(600, 400, 640, 480));

    region.corners[1].x = std::numeric_limits<float>::infinity();
    project(region, camera);
    EXPECT_FALSE(region.valid);

    region = regionAt({10, 10, 100, 100}, camera);
    project(region, Camera(0, 0, 1));
    EXPECT_FALSE(region.valid);
}

TEST(SearchRegion, MovesOnlyWhileValidAndHeldByItsCorners) {
    const Camera camera(640, 480, 1);
    ImageRegion region = regionAt({10, 10, 100, 100}, camera);
    // With a focal factor of 1, 0.1 of the width of 640 is 64 pixels and 0.05 is 32.
    shift(region, {0.1f, 0.05f});
    project(region, camera);
    EXPECT_EQ(region.rect, Rect(74, 42, 164, 132));

    const std::array corners = region.corners;
    region.valid = false;
    region.rect = {-5, -5, 700, 20};
    shift(region, {1, 1});
    project(region, camera);
    EXPECT_EQ(region.rect, Rect(-5, -5, 700, 20));

    // Corners now play no part: the rectangle is clipped to a height of 20 and stays valid, though
    // a relative region needs 30.
    region.valid = true;
    region.relative = false;
    shift(region, {1, 1});
    project(region, camera);
    EXPECT_EQ(region.corners, corners);
    EXPECT_EQ(region.rect, Rect(0, 0, 640, 20));
    EXPECT_TRUE(region.valid) << "a region of pixels is only clipped";
}

TEST(SearchRegion, KeepsItsFirstTrackingTransformUntilTrackingEnds) {
    ImageRegion region;
    setTracking(region, true);
    const SimilarityTransformation* first = trackingTransform(region);
    ASSERT_NE(first, nullptr);

    region.valid = true;
    setTracking(region, true);
    EXPECT_EQ(trackingTransform(region), first);
    EXPECT_FALSE(region.valid);

    setTracking(region, false);
    EXPECT_FALSE(hasTracking(region));
}

}  // namespace
}  // namespace kelm
