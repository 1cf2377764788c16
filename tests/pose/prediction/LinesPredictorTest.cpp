/*
 * Checks the prediction of camera motion from straight lines, first the matching and estimating
 * steps alone and then the whole predictor on rendered images. Lines of two frames are paired by
 * position and angle, the pairs yield a rotation, and that rotation goes into the estimate of the
 * translation. Translations are expressed as a fraction of the larger image side, which is why
 * pixel values are divided by 640. The predictor needs a frame size before it can predict.
 */
#include "pose/prediction/LinesPredictor.h"

#include <algorithm>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "pose/prediction/LineMatch.h"
#include "support/EdgeScenes.h"
#include "support/Geometry.h"

namespace kelm {
namespace {

using namespace test;
using testing::IsEmpty;
using testing::SizeIs;

using Features = std::vector<FeaturePoint>;

constexpr Size kFrameSize(640, 480);
constexpr Vector2D kCentre(320, 240);

/// Five lines, of which the first passes within a pixel of the centre, after a turn about the centre and a shift.
Features movedLines(float turn, const Vector2D& shift) {
    const StraightEdge edges[] = {
        {{40, 1}, 0}, {{-200, -100}, 1.2}, {{180, -120}, -2.5}, {{-150, 150}, 3.1}, {{200, 140}, 1.9}};
    Features lines;
    for (const StraightEdge& edge : edges) {
        const Vector2D middle = kCentre + Matrix2x2().rotate(turn) * edge.point + shift;
        // Brings the angle back into the range from -π to π: 3.1 turned by 5° is 3.187, which
        // becomes -3.096.
        lines.push_back(lineFeatureAt(middle, std::remainder(edge.angle + turn, 2 * kPi)));
    }
    return lines;
}

/// A bright rectangle of 360 × 240 pixels.
ImagePtr movedRectangle(float turn, const Vector2D& shift) {
    const Matrix2x2 back = Matrix2x2().rotate(-turn);
    return greyImage(kFrameSize.width, kFrameSize.height, [&](int x, int y) {
        // Each pixel is carried back into the frame of the unmoved rectangle, so the shift comes
        // off before the turn is undone. The smaller of the two distances is then the one to the
        // nearest side, positive inside.
        const Vector2D p = back * (Point2D(x, y).toVector2D() - kCentre - shift);
        return greyAcrossEdge(std::min(180 - std::abs(p.x), 120 - std::abs(p.y)));
    });
}

TEST(LineMatch, RecoversATurnAndAShift) {
    for (const float degrees : {0.0f, 5.0f, -5.0f}) {
        for (const Vector2D shift : {Vector2D(14, -9), Vector2D(-20, 12)}) {
            const float turn = toRadians(degrees);
            const std::vector<LineMatch> matches = matchLines(movedLines(0, {}), movedLines(turn, shift), kFrameSize);
            ASSERT_THAT(matches, SizeIs(5));

            const std::optional<float> angle = estimateRotation(matches);
            ASSERT_TRUE(angle);
            // The estimate is the sine of the turn and not the angle itself.
            EXPECT_NEAR(*angle, std::sin(turn), 1e-3);
            EXPECT_THAT(estimateTranslation(matches, *angle), testing::Optional(IsNear(shift / 640, 2.0 / 640)));
        }
    }
}

TEST(LineMatch, PairsOnlyWhatIsNearAndUnambiguous) {
    const Features current = {lineFeatureAt({100, 100}, 0)};
    const auto matchCount = [&](const Features& previous) { return matchLines(previous, current, kFrameSize).size(); };
    // The nearest line wins only with a clear lead: 10 pixels against 12 is enough, 10 against 11
    // is not, in whichever order they come. The cases below bracket the reach, between 69 and 70
    // pixels, and the largest change of angle, between 1.16 and 1.17 rad.
    EXPECT_EQ(matchCount({lineFeatureAt({110, 100}, 0), lineFeatureAt({100, 112}, 0)}), 1u);
    EXPECT_EQ(matchCount({lineFeatureAt({110, 100}, 0), lineFeatureAt({100, 111}, 0)}), 0u);
    EXPECT_EQ(matchCount({lineFeatureAt({100, 111}, 0), lineFeatureAt({110, 100}, 0)}), 0u);
    EXPECT_EQ(matchCount({lineFeatureAt({169, 100}, 0)}), 1u);
    EXPECT_EQ(matchCount({lineFeatureAt({170, 100}, 0)}), 0u);
    EXPECT_EQ(matchCount({lineFeatureAt({100, 100}, 1.16)}), 1u);
    EXPECT_EQ(matchCount({lineFeatureAt({100, 100}, 1.17)}), 0u);
    // With a width of 0 no lines are paired, not even with themselves.
    EXPECT_THAT(matchLines(current, current, {0, 480}), IsEmpty());
}

TEST(LineMatch, RefusesLinesThatDisagreeOrBarelyCross) {
    const auto matchesOf = [](double angleBefore, double angleAfter) {
        return matchLines(Features{lineFeatureAt({100, 100}, 0), lineFeatureAt({400, 300}, angleBefore)},
                          Features{lineFeatureAt({100, 110}, 0), lineFeatureAt({400, 310}, angleAfter)}, kFrameSize);
    };
    // The first line does not turn, so the two lines disagree by the whole change of the second:
    // 0.12 rad is tolerated and 0.13 is not.
    EXPECT_TRUE(estimateRotation(matchesOf(1, 1.12)));
    EXPECT_FALSE(estimateRotation(matchesOf(1, 1.13)));

    // The lines have to cross at a sufficient angle in both frames; 0.38 rad in just one of them
    // is already too flat.
    EXPECT_TRUE(estimateTranslation(matchesOf(0.4, 0.4), 0));
    EXPECT_FALSE(estimateTranslation(matchesOf(0.38, 0.4), 0));
    EXPECT_FALSE(estimateTranslation(matchesOf(0.4, 0), 0));
    // Truly parallel lines are accepted, but they show only the part of the shift across them.
    EXPECT_THAT(estimateTranslation(matchesOf(0, 0), 0), testing::Optional(IsNear({0, 10.0 / 640}, 1e-6)));
}

TEST(LinesPredictor, FollowsARenderedScene) {
    LinesPredictor predictor;
    EXPECT_EQ(predictor.name(), "Lines-based predictor");
    const ImagePtr start = movedRectangle(0, {});
    const ImagePtr shifted = movedRectangle(0, {16, -12});
    const ImagePtr turned = movedRectangle(0.08f, {});
    // No frame size has been set yet.
    EXPECT_FALSE(predictor.predict(start, shifted));
    ASSERT_TRUE(predictor.setFrameSize(kFrameSize));

    ASSERT_TRUE(predictor.predict(start, turned));
    EXPECT_THAT(predictor.motion(), IsNear(Matrix4x4(referenceRotation({0, 0, 1}, 0.08), {}), 5e-3));

    // Opposite sides are parallel and each pair of them shows only one component, so the mean is 5/6 of the shift.
    ASSERT_TRUE(predictor.predict(start, shifted));
    EXPECT_TRUE(predictor.hasMotion());
    // Four sides make six pairs. Four of them cross and give the full 16, one parallel pair gives
    // 16 and the other 0, so x comes to 80 / 6, about 13.3 pixels, and y likewise to -60 / 6 =
    // -10.
    EXPECT_THAT(predictor.motion().translation() * 640, IsNear({16 * 5 / 6.0, -12 * 5 / 6.0, 0}, 1));
    ASSERT_TRUE(predictor.predict(shifted, start));
    EXPECT_THAT(predictor.motion().translation() * 640, IsNear({-16 * 5 / 6.0, 12 * 5 / 6.0, 0}, 1));

    // Two equal frames count as no prediction, and the motion found before is cleared as well.
    EXPECT_FALSE(predictor.predict(start, start));
    EXPECT_FALSE(predictor.hasMotion());
    EXPECT_THAT(predictor.motion(), HasElementsOf(Matrix4x4()));
}

TEST(LinesPredictor, NeedsTwoLines) {
    LinesPredictor predictor;
    ASSERT_TRUE(predictor.setFrameSize(kFrameSize));
    EXPECT_FALSE(predictor.predict(halfPlaneImage(640, 480, {kCentre, 0}), halfPlaneImage(640, 480, {kCentre, 0.1})));
    EXPECT_FALSE(predictor.predict(noiseImage(7, 7), makeRef<Image>()));
}

}  // namespace
}  // namespace kelm
