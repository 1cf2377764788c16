/*
 * Checks the tests that weed out point sets and homographies unfit for pose estimation.
 * Orientation is judged by the winding of triangles before and after mapping, and degeneracy by
 * the spread of the points or by three of them on one line. Most inputs come from a helper that
 * maps chosen plane points through a known matrix, so each expected answer follows from that
 * matrix.
 */
#include "pose/geometry/CorrespondenceChecks.h"

#include <cmath>
#include <utility>
#include <vector>

#include <gmock/gmock.h>

#include "support/PoseScenes.h"

namespace kelm {
namespace {

using test::IsNear;

/// The points of the plane z = 1 with their images under `map`.
std::vector<PointCorrespondence> mapped(const std::vector<Vector2D>& points, const Matrix3x3& map = {}) {
    std::vector<PointCorrespondence> correspondences;
    // The image keeps its third component undivided, so a map such as diag(1, 1, 2) yields rays
    // with z = 2. Without a map the images equal the points.
    for (const Vector2D& p : points) correspondences.push_back({{p, 1}, map * Vector3D(p, 1)});
    return correspondences;
}

const std::vector<Vector2D> kSquare = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
constexpr Matrix3x3 kMirror = Matrix3x3::diagonal({-1, 1, 1});

TEST(CorrespondenceChecks, MultipliesTheAreasOfDehomogenisedTriangles) {
    const auto shrunk = mapped(kSquare, Matrix3x3::diagonal({1, 1, 2}));
    // The factors are twice the triangle areas: 1 for the model, and 0.5 * 0.5 = 0.25 for the
    // image once its rays are divided by 2.
    EXPECT_EQ(triangleAreaProduct(shrunk[0], shrunk[1], shrunk[2]), 0.25f);
    EXPECT_TRUE(sameTriangleWinding(shrunk[0], shrunk[1], shrunk[2]));

    const auto mirrored = mapped(kSquare, kMirror);
    // Mirroring turns one winding round, so the product becomes 1 * -1. Its sign is what the
    // winding check goes by.
    EXPECT_EQ(triangleAreaProduct(mirrored[0], mirrored[1], mirrored[2]), -1);
    EXPECT_FALSE(sameTriangleWinding(mirrored[0], mirrored[1], mirrored[2]));

    const auto line = mapped({{0, 0}, {1, 1}, {3, 3}});
    // A flat triangle has area 0 and no winding, so it counts as a mismatch.
    EXPECT_FALSE(sameTriangleWinding(line[0], line[1], line[2]));
}

TEST(CorrespondenceChecks, NoticesAnyPointThatCrossesOver) {
    const Matrix3x3 turn = test::referenceRotation({0, 0, 1}, 2);
    // No three points of a parabola lie on one line, so every triangle has a clear winding. The
    // list gains a point at the end of each pass and therefore holds exactly count points during
    // it.
    std::vector<Vector2D> parabola;
    for (int count = 0; count <= 6; ++count) {
        SCOPED_TRACE(count);
        EXPECT_TRUE(preservesPointOrder(mapped(parabola, turn)));
        // Fewer than three points form no triangle, so even a mirror goes unnoticed.
        EXPECT_EQ(preservesPointOrder(mapped(parabola, kMirror)), count < 3);
        for (int i = 0; count >= 3 && i + 1 < count; ++i) {
            auto crossed = mapped(parabola, turn);
            // Exchanging the images of two neighbours reverses a triangle that contains both. Each
            // position is tried, so that no pair escapes the check.
            std::swap(crossed[i].ray, crossed[i + 1].ray);
            EXPECT_FALSE(preservesPointOrder(crossed)) << i;
        }
        parabola.emplace_back(count, count * count);
    }
}

TEST(CorrespondenceChecks, RefusesHomographiesThatFoldOrCollapse) {
    const std::array<Vector3D, 4> corners = {{{0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}}};
    // The mapped weight is slope * x + 1. At x = 1 it is 0.5 for a slope of -0.5, but -1 for -2,
    // which sends two corners to the other side of infinity and folds the square.
    const auto tipped = [](float slope) { return Matrix3x3::fromRows({1, 0, 0}, {0, 1, 0}, {slope, 0, 1}); };
    EXPECT_TRUE(homographyPreservesOrientation(tipped(-0.5f), corners));
    EXPECT_FALSE(homographyPreservesOrientation(tipped(-2), corners));
    // This shrinks areas to 0.0016 and passes; the next one, at 0.0009, counts as collapsed.
    EXPECT_TRUE(homographyPreservesOrientation(Matrix3x3::diagonal({0.04f, 0.04f, 1}), corners));
    EXPECT_FALSE(homographyPreservesOrientation(Matrix3x3::diagonal({0.03f, 0.03f, 1}), corners));
}

TEST(CorrespondenceChecks, MeasuresTheSpreadOfEvenlyScatteredPoints) {
    for (int degrees = 0; degrees < 360; ++degrees) {
        // The factor 3 also multiplies the third component, so the rays have z = 3. The expected
        // values use their x and y undivided: each corner is 3 * 0.707 from the image centroid.
        // Stepping through all degrees shows that the result does not depend on direction.
        const Matrix3x3 map = test::referenceRotation({0, 0, 1}, degrees * std::numbers::pi / 180) * 3.0f;
        CorrespondenceSpread spread;
        ASSERT_TRUE(correspondenceSpread(mapped(kSquare, map), spread)) << degrees;
        EXPECT_EQ(spread.modelCentroid, Vector2D(0.5f, 0.5f));
        EXPECT_FLOAT_EQ(spread.modelSpread, std::sqrt(0.5f));
        EXPECT_THAT(spread.imageCentroid, IsNear((map * Vector3D(0.5f, 0.5f, 1)).xy(), 1e-6));
        EXPECT_FLOAT_EQ(spread.imageSpread, 3 * std::sqrt(0.5f));
    }
}

TEST(CorrespondenceChecks, RefusesASpreadWithoutArea) {
    CorrespondenceSpread spread{.modelCentroid = {}, .modelSpread = 7, .imageCentroid = {}, .imageSpread = 7};
    // With no points nothing is written, so the 7 set beforehand survives. The later refusals do
    // fill in the centroids and spreads.
    EXPECT_FALSE(correspondenceSpread({}, spread));
    EXPECT_EQ(spread.modelSpread, 7);

    for (const size_t copies : {1u, 7u}) {
        EXPECT_FALSE(correspondenceSpread(mapped(std::vector<Vector2D>(copies, {0.1f, 0.7f})), spread));
        EXPECT_EQ(spread.imageCentroid, Vector2D(0.1f, 0.7f));
        // Averaging seven equal values may leave a rounding error, so the spread is only close to
        // 0.
        EXPECT_NEAR(spread.imageSpread, 0, 1e-7);
    }
    // Two points have a spread of 1 about (1, 0), but they lie on one line and span no area.
    EXPECT_FALSE(correspondenceSpread(mapped({{0, 0}, {2, 0}}), spread));
    EXPECT_EQ(spread.modelSpread, 1);
    // The model is a good square here; its image, flattened to a hundredth in y, is enough for a
    // refusal.
    EXPECT_FALSE(correspondenceSpread(mapped(kSquare, Matrix3x3::diagonal({1, 0.01f, 1})), spread));
}

TEST(CorrespondenceChecks, FindsAPointOnTheLineOfTheFirstTwo) {
    const struct {
        const char* name;
        std::vector<Vector2D> points;
        bool isDegenerate;
    } kCases[] = {
        {"two points", {{0, 0}, {1, 0}}, true},
        {"coincident", {{0, 0}, {0, 0}, {1, 1}}, true},
        {"square", kSquare, false},
        {"oblique line", {{1, 1}, {2, 3}, {5, 0}, {3, 5}}, true},
        {"vertical line", {{1, 1}, {1, 2}, {1, 5}}, true},
        {"beside a vertical line", {{1, 1}, {1, 2}, {3, 1}}, false},
    };
    for (const auto& [name, points, isDegenerate] : kCases) {
        EXPECT_EQ(pointsHaveCollinearTriple(mapped(points)), isDegenerate) << name;
    }
}

}  // namespace
}  // namespace kelm
