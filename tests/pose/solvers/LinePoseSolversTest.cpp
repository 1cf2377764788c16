/*
 * Builds point and line correspondences from a known camera pose and checks that the pose solvers
 * recover it. For the minimal solvers, a sample projects a planar model, picks the solver by its
 * number of lines and tests each returned pose against its own correspondences, so several answers
 * are allowed but no false one. The iterative line solver starts from disturbed rotations, and the
 * quadratic cost model and trust-region step are compared with results worked out beforehand.
 */
#include <algorithm>
#include <functional>
#include <limits>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "math/geometry/Angles.h"
#include "pose/solvers/PointLinePose.h"
#include "pose/solvers/QuadricSystem.h"
#include "pose/solvers/QuaternionLinePose.h"
#include "pose/solvers/ThreeLinePose.h"
#include "support/PoseScenes.h"

namespace kelm {
namespace {

using namespace test;

using Lines = std::vector<LineCorrespondence>;
using Points = std::vector<PointCorrespondence>;

/// The line through two model points, with the exact image line at an arbitrary scale.
LineCorrespondence observeLine(const Matrix4x4& pose, const Vector3D& from, const Vector3D& to) {
    // The cross product of two rays is normal to the plane through the camera centre and both
    // points, which gives the image line. The factor 3 exposes a solver that relies on normalised
    // coefficients.
    return {{from, to - from}, Line2D(projectedRay(pose, from).cross(projectedRay(pose, to)) * 3)};
}

/// A minimal sample of a model in the plane z = 1.
struct Sample {
    Points points;
    Lines lines;

    // Line ends are read in pairs, so an odd number of them would read past the end.
    Sample(const Matrix4x4& pose, const std::vector<Vector2D>& modelPoints, const std::vector<Vector2D>& lineEnds) {
        for (const Vector2D& point : modelPoints) points.push_back({{point, 1}, projectedRay(pose, {point, 1})});
        for (size_t i = 0; i < lineEnds.size(); i += 2) {
            lines.push_back(observeLine(pose, {lineEnds[i], 1}, {lineEnds[i + 1], 1}));
        }
    }

    [[nodiscard]] std::vector<Matrix4x4> solve() const {
        PoseSolutions poses;
        // The solver for one line reads two points and that for two lines reads one; nothing
        // checks this, so a model must supply them. Only the first count entries of poses are
        // solutions.
        const int count = lines.size() == 1   ? solvePoseTwoPointsOneLine(lines[0], points[0], points[1], poses)
                          : lines.size() == 2 ? solvePoseOnePointTwoLines(lines[0], lines[1], points[0], poses)
                                              : solvePoseThreeLines(lines[0], lines[1], lines[2], poses);
        return {poses.begin(), poses.begin() + count};
    }

    void expectSolvedBy(const Matrix4x4& pose) const {
        EXPECT_THAT(pose.upper3x3().transpose() * pose.upper3x3(), IsNear(Matrix3x3(), 1e-3));
        // Orthonormal columns alone would also admit a mirror image, whose determinant is -1.
        EXPECT_NEAR(pose.determinant(), 1, 1e-3);
        // Element 14 of the inverse is the camera centre's z in model coordinates, so the camera
        // must stay on the origin's side of the model plane z = 1.
        EXPECT_LE(pose.inverse()[14], 1);
        for (const PointCorrespondence& point : points) {
            EXPECT_THAT(projectedRay(pose, point.model), IsNear(point.ray, 2e-3));
        }
        for (const LineCorrespondence& line : lines) {
            // A line matches when both a point of it and its direction lie in the plane seen
            // through the image line. Normalising them keeps the tolerance independent of distance
            // and of the direction's length.
            EXPECT_NEAR(line.planeNormal().dot(pose.transformPoint(line.model.point).normalized()), 0, 1e-3);
            EXPECT_NEAR(line.planeNormal().dot(pose.upper3x3() * line.model.direction.normalized()), 0, 1e-3);
        }
    }
};

struct Model {
    const char* name;
    std::vector<Vector2D> points;
    std::vector<Vector2D> lineEnds;
};

const Model kOneLine = {"one line", {{-0.3f, 0.4f}, {0.4f, 0.2f}}, {{-0.5f, -0.3f}, {0.4f, -0.45f}}};
const Model kTwoLines = {"two lines", {{0.2f, 0.3f}}, {{-0.5f, -0.3f}, {0.4f, -0.45f}, {-0.4f, 0.5f}, {-0.3f, -0.5f}}};
const Model kTriangle = {
    "triangle", {}, {{-0.5f, -0.3f}, {0.4f, -0.45f}, {-0.4f, 0.5f}, {-0.3f, -0.5f}, {0.5f, -0.2f}, {-0.1f, 0.5f}}};

// Beside three general layouts, these hold special ones that must still be solved: a line starting
// on the axis through the points, parallel lines, and square sides of which two are parallel.
const Model kModels[] = {
    kOneLine,
    {"line from the points' axis", {{-0.4f, 0}, {0.1f, 0}}, {{0.5f, 0}, {0.4f, 0.6f}}},
    {"line parallel to the points", {{-0.5f, 0.5f}, {0.5f, 0.5f}}, {{-0.5f, -0.5f}, {0.5f, -0.5f}}},
    kTwoLines,
    {"parallel lines", {{0.1f, 0.2f}}, {{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {-0.5f, 0.5f}}},
    kTriangle,
    {"sides of a square",
     {},
     {{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {-0.5f, 0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}}},
};

const Matrix4x4 kPose =
    plantedPose({.depth = 2.5f, .roll = 0.7f, .tilt = 0.5f, .tiltDirection = 1, .offset = {0.1f, 0}});

std::vector<Matrix4x4> views() {
    // Starts with the identity, a head-on view, and a tilt without roll, then adds 40 random views
    // that the fixed seed keeps the same in every run.
    std::vector<Matrix4x4> poses = {Matrix4x4(), plantedPose({.depth = 2, .tilt = 0.4f}), kPose};
    TestRandom random(3);
    for (int i = 0; i < 40; ++i) {
        poses.push_back(plantedPose({.depth = random.uniform(1.5f, 4),
                                     .roll = random.uniform(-3.14f, 3.14f),
                                     .tilt = random.uniform(0.1f, 0.9f),
                                     .tiltDirection = random.uniform(-3.14f, 3.14f),
                                     .offset = {random.uniform(-0.2f, 0.2f), random.uniform(-0.2f, 0.2f)}}));
    }
    return poses;
}

TEST(MinimalLineSolvers, ListTheTruePoseAndOnlyPosesThatFit) {
    for (const Model& model : kModels) {
        SCOPED_TRACE(model.name);
        for (const Matrix4x4& truth : views()) {
            const Sample sample(truth, model.points, model.lineEnds);
            const std::vector<Matrix4x4> poses = sample.solve();
            EXPECT_THAT(poses, testing::Contains(IsNear(truth, 1e-2)));
            for (const Matrix4x4& pose : poses) sample.expectSolvedBy(pose);
        }
    }
}

TEST(MinimalLineSolvers, GiveNoWrongPoseForAModelThatIsNotPlanar) {
    for (const Model& model : {kOneLine, kTwoLines, kTriangle}) {
        Sample sample(kPose, model.points, model.lineEnds);
        // The new line runs from z = 1.3 to z = 0.8 and so leaves the plane of the model. Finding
        // no pose is acceptable here; a returned pose must still fit.
        sample.lines.back() = observeLine(kPose, {-0.2f, -0.3f, 1.3f}, {0.4f, -0.45f, 0.8f});
        for (const Matrix4x4& pose : sample.solve()) sample.expectSolvedBy(pose);
    }
}

TEST(MinimalLineSolvers, RefuseDegenerateSamples) {
    constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
    const auto ontoModelLine = [](Sample& s) { s.points.back().model = s.lines.back().model.point; };
    const auto ontoImageLine = [](Sample& s) { s.points[0].ray = projectedRay(kPose, s.lines[0].model.secondPoint()); };
    // The same image line with another scale and sign, so comparing raw coefficients would not
    // reveal the duplicate.
    const auto sameImageLine = [](Sample& s) { s.lines.back().image = Line2D(s.lines[0].image.coefficients() * -2); };
    const auto sameModelLine = [](Sample& s) { s.lines.back().model = s.lines[0].model; };
    const auto notANumber = [](Sample& s) { s.lines[0].image.c = kNaN; };
    // Each change spoils a sample that was solvable before, so an empty result comes from that
    // change alone.
    const std::pair<Model, std::function<void(Sample&)>> cases[] = {
        {kOneLine, ontoModelLine},
        {kOneLine, ontoImageLine},
        {kOneLine, [](Sample& s) { s.points[1].model = s.points[0].model; }},
        {kOneLine, [](Sample& s) { s.points[1].ray = s.points[0].ray; }},
        {kOneLine, notANumber},
        {kTwoLines, ontoModelLine},
        {kTwoLines, ontoImageLine},
        {kTwoLines, sameImageLine},
        {kTwoLines, sameModelLine},
        {kTwoLines, notANumber},
        {kTriangle, sameImageLine},
        {kTriangle, sameModelLine},
        {kTriangle, [](Sample& s) { s.lines[1].model.direction *= 0.03f; }},
        {kTriangle,
         [](Sample& s) { s.lines[1].model.direction = s.lines[2].model.direction = s.lines[0].model.direction; }},
        {kTriangle, notANumber},
    };
    for (const auto& testCase : cases) {
        Sample sample(kPose, testCase.first.points, testCase.first.lineEnds);
        testCase.second(sample);
        EXPECT_THAT(sample.solve(), testing::IsEmpty()) << "case " << &testCase - cases;
    }
}

TEST(ThreeLinePose, FindsTheRotationOfLinesThroughOnePoint) {
    const Sample sample(kPose, {}, {{0, 0}, {0.5f, 0}, {0, 0}, {-0.2f, 0.4f}, {0, 0}, {-0.3f, -0.4f}});
    std::vector<Matrix3x3> rotations;
    for (const Matrix4x4& pose : sample.solve()) {
        sample.expectSolvedBy(pose);
        // Moving the camera along the ray to the common point leaves all three image lines
        // unchanged, so depth cannot be observed. The solver is expected to settle on 1 rather
        // than the planted 2.5, and only the rotation is compared with the truth.
        EXPECT_NEAR(targetDepth(pose), 1, 0.05);
        rotations.push_back(pose.upper3x3());
    }
    EXPECT_THAT(rotations, testing::Contains(IsNear(kPose.upper3x3(), 1e-3)));
}

Lines linesInSpace(int count) {
    TestRandom random(5);
    const std::vector<Vector3D> ends = targetPoints(random, 2 * count, 0.4f);
    Lines lines;
    for (int i = 0; i < count; ++i) lines.push_back(observeLine(kPose, ends[2 * i], ends[2 * i + 1]));
    return lines;
}

TEST(QuaternionLinePose, ConvergesFromANearbyRotation) {
    TestRandom random;
    for (const int count : {3, 5, 20}) {
        for (const float degrees : {0.0f, 5.0f, 15.0f}) {
            // The translation starts at zero, so the solver has to find it without a hint.
            Matrix4x4 pose(referenceRotation(randomDirection(random), toRadians(degrees)) * kPose.upper3x3(), {});
            ASSERT_TRUE(solvePoseLinesQuaternion(linesInSpace(count), pose));
            EXPECT_THAT(pose, IsNear(kPose, 1e-2)) << count << " lines, " << degrees << " degrees";
        }
    }
}

TEST(QuaternionLinePose, LeavesThePoseWhenItFails) {
    // Two lines are too few. In the next three cases a single bad line among six must make the
    // whole solve fail.
    std::vector<Lines> cases = {linesInSpace(2), linesInSpace(6), linesInSpace(6), linesInSpace(6)};
    cases[1][2].image = {};
    cases[2][2].model.direction = {};
    cases[3][2].model.point.x = std::numeric_limits<float>::infinity();
    // Three copies of one line pass a count check but cannot fix a pose.
    cases.push_back(Lines(3, {{{0, 0, 1}, {1, 0, 0}}, {0, 1, 0}}));
    for (const Lines& lines : cases) {
        const Matrix4x4 start(Matrix3x3(), {1, 2, 3});
        Matrix4x4 pose = start;
        EXPECT_FALSE(solvePoseLinesQuaternion(lines, pose));
        EXPECT_THAT(pose, HasElementsOf(start));
    }
}

TEST(QuadricSystem, ModelsTheCostByItsDerivatives) {
    // At x the value is 1 + 4 + 0 - 4 + 20 + 0 - 14 + 0 + 0 + 10 - 15 = 2.
    const QuadricResidual residual = {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, -15};
    const Vector4D x(1, 2, 0, -1);
    // The coefficients run through the upper triangle row by row: x0x0, x0x1, x0x2, x0x3, x1x1 and
    // so on. The second derivative, for example, is 2 * 1 + 2 * 5 * 2 + 6 * 0 + 7 * -1 = 15.
    const Vector4D jacobian(2, 15, 6, -2);
    const QuadraticModel model = evaluateQuadricResiduals({&residual, 1}, x);
    // Half the squared residual is 2 * 2 / 2 = 2, and its gradient is the residual times the
    // Jacobian. The Hessian keeps only the product of first derivatives, as in Gauss-Newton.
    EXPECT_EQ(model.cost, 2);
    EXPECT_THAT(model.gradient, HasElementsOf(jacobian * 2));
    EXPECT_THAT(model.hessian, HasElementsOf(Matrix4x4::outerProduct(jacobian, jacobian)));
    // A sum of squares cannot be negative, so -1 marks the lack of residuals.
    EXPECT_EQ(evaluateQuadricResiduals({}, x).cost, -1);
}

TEST(QuadricSystem, StepsToTheMinimumOrTheEdgeOfTheTrustRegion) {
    const std::vector<Vector4D> rows = {{2, 1, 0, 0}, {0, 3, 1, 0}, {1, 0, 1, 1}, {0, 0, 1, 4}};
    const Matrix4x4 hessian = normalMatrix4(rows);
    const Vector4D minimum(0.3f, -0.2f, 0.5f, 0.1f);
    // This gradient puts the minimum of the quadratic model at the chosen point. Its length is
    // about 0.62, inside the radius of 1 but outside the 0.2 used next.
    const Vector4D gradient = -(hessian * minimum);
    EXPECT_THAT(solveTrustRegionStep(hessian, gradient, 1), IsNear(minimum, 2e-3));

    // On the edge, the model's slope points straight back to the centre.
    const Vector4D step = solveTrustRegionStep(hessian, gradient, 0.2f);
    const Vector4D slope = gradient + hessian * step;
    EXPECT_NEAR(step.length(), 0.2, 1e-5);
    // Merely shortening the full step to 0.2 would pass the length check but fail this one.
    EXPECT_THAT(slope / slope.length(), IsNear(step / -0.2f, 1e-3));
}

}  // namespace
}  // namespace kelm
