/*
 * Checks vectors and the 2x2, 3x3 and 4x4 matrices against references computed another way or
 * worked out by hand. Typed tests run the shared arithmetic at all three orders, and the others
 * cover what is particular to one of them, such as the determinant at which its inverse gives way
 * to the identity. One generator numbers the elements in storage order, so that exchanged rows and
 * columns show; the other draws matrices that can be inverted with little error. Decompositions
 * are judged by multiplying the factors together again and by the orthonormality of their vectors.
 * The last tests pin down the printed text.
 */
#include <cmath>
#include <limits>
#include <sstream>

#include <gmock/gmock.h>

#include "math/geometry/Angles.h"
#include "math/geometry/Matrix4x4.h"
#include "math/geometry/Printers.h"
#include "support/Geometry.h"
#include "support/LogCapture.h"

namespace kelm {
namespace {

using test::HasElementsOf;
using test::IsNear;
using test::TestRandom;
using testing::ElementsAre;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

/// 0, 1, 2, ... in storage order.
template <typename M>
M counting() {
    // Storage runs down the columns, so element (r, c) of a matrix of order n holds n * c + r: in
    // a 3x3, (1, 2) holds 7.
    M m;
    for (int i = 0; i < M::kElementCount; ++i) m[i] = static_cast<float>(i);
    return m;
}

// The diagonal ends up between 3 and 5 and the other elements within 1 of zero, so the diagonal
// dominates and the determinant stays away from the fallback of inverse().
template <typename M>
M wellConditioned(TestRandom& random) {
    M m = M::identity() * 4.0f;
    for (float& element : m.elements()) element += random.uniform(-1, 1);
    return m;
}

TEST(Vector3D, NormalisesUnlessItIsTooShortToHaveADirection) {
    EXPECT_THAT(Vector3D(0, 3, -4).normalized(), IsNear({0, 0.6, -0.8}, 1e-6));
    // The limit lies between 5e-8 and 2e-7. A shorter vector comes back unchanged, so the zero
    // vector stays zero and does not become NaN, and a caller cannot count on length 1.
    EXPECT_THAT(Vector3D(2e-7f, 0, 0).normalized(), IsNear({1, 0, 0}, 1e-6));
    EXPECT_EQ(Vector3D(5e-8f, 0, 0).normalized(), Vector3D(5e-8f, 0, 0));
    EXPECT_EQ(Vector3D().normalized(), Vector3D());
}

TEST(Vector2D, MeasuresLengthAndAngle) {
    EXPECT_FLOAT_EQ(Vector2D(-3, 4).length(), 5);
    // Both signs count: the quotient y / x alone would put (-1, -1) at a quarter of pi.
    EXPECT_FLOAT_EQ(Vector2D(-1, -1).angle(), -0.75f * kPi);
}

template <typename M>
class FixedMatrix : public testing::Test {};
using FixedMatrices = testing::Types<Matrix2x2, Matrix3x3, Matrix4x4>;
// The trailing comma passes an empty argument to the variadic part of the macro, which compilers
// in strict modes before C++20 ask for.
TYPED_TEST_SUITE(FixedMatrix, FixedMatrices, );

TYPED_TEST(FixedMatrix, MultipliesRowsByColumnsOfColumnMajorStorage) {
    constexpr int n = TypeParam::kOrder;
    TestRandom random;
    const auto a = counting<TypeParam>();
    const auto b = wellConditioned<TypeParam>(random);
    const TypeParam product = a * b;
    for (int r = 0; r < n; ++r) {
        for (int c = 0; c < n; ++c) {
            double sum = 0;
            // The left factor is written out from its index, n * k + r for row r and column k, and
            // the right one is read as b[n * c + k]. The expected sum thus relies on the storage
            // order alone and not on the element access under test.
            for (int k = 0; k < n; ++k) sum += (n * k + r) * double{b[n * c + k]};
            EXPECT_NEAR(product(r, c), sum, 2e-5);
        }
    }
}

TYPED_TEST(FixedMatrix, InvertsAndMultipliesDeterminants) {
    TestRandom random;
    for (int trial = 0; trial < 20; ++trial) {
        const auto a = wellConditioned<TypeParam>(random);
        const auto b = wellConditioned<TypeParam>(random);
        EXPECT_THAT(a * a.inverse(), IsNear(TypeParam::identity(), 1e-6));
        // Taking the quotient makes the error relative, so one tolerance serves all three orders
        // although the determinants grow with the order, around 4 * 4 = 16 for a 2x2 and 256 for a
        // 4x4.
        EXPECT_NEAR((a * b).determinant() / (a.determinant() * b.determinant()), 1, 1e-5);
    }
}

TYPED_TEST(FixedMatrix, IsEqualWithinTheFloatEpsilon) {
    constexpr float kEpsilon = std::numeric_limits<float>::epsilon();
    const TypeParam identity;
    TypeParam m;
    m(1, 0) = kEpsilon;
    EXPECT_TRUE(m == identity);
    EXPECT_EQ(m.maxDifference(identity), kEpsilon);
    // approxEqual wants a difference below its tolerance, whereas operator== still accepts one of
    // exactly epsilon.
    EXPECT_FALSE(m.approxEqual(identity, kEpsilon));
    EXPECT_TRUE(m.approxEqual(identity, 2 * kEpsilon));
    // NaN fails every ordered comparison, so equality must be written such that a failed
    // comparison means different. Only the NaN makes the matrix not finite.
    for (const float different : {-2 * kEpsilon, kNaN}) {
        m(1, 0) = different;
        EXPECT_TRUE(m != identity);
        EXPECT_EQ(isFinite(m), !std::isnan(different));
    }
}

// With ones on the rest of the diagonal, the first element is the determinant. The 2x2 still gives
// up at 1e-10 and inverts -2e-10 to -5e9, the 3x3 gives up at 1e-6, and the 4x4 already inverts
// 1e-10. The negative values show that the size counts and not the sign.
TEST(FixedMatrices, FallBackToTheIdentityEachAtItsOwnDeterminant) {
    EXPECT_EQ(Matrix2x2::diagonal({1e-10f, 1}).inverse()[0], 1);
    EXPECT_FLOAT_EQ(Matrix2x2::diagonal({-2e-10f, 1}).inverse()[0], -5e9f);
    EXPECT_EQ(Matrix2x2::diagonal({kNaN, 1}).inverse()[0], 1);

    EXPECT_EQ(Matrix3x3::diagonal({1e-6f, 1, 1}).inverse()[0], 1);
    EXPECT_FLOAT_EQ(Matrix3x3::diagonal({-2e-6f, 1, 1}).inverse()[0], -5e5f);
    EXPECT_EQ(Matrix3x3::diagonal({kNaN, 1, 1}).inverse()[0], 1);

    EXPECT_EQ(Matrix4x4::diagonal({9e-11f, 1, 1, 1}).inverse()[0], 1);
    EXPECT_FLOAT_EQ(Matrix4x4::diagonal({1e-10f, 1, 1, 1}).inverse()[0], 1e10f);
    // Unlike the two smaller orders, the 4x4 passes a NaN on, so its caller cannot take a finite
    // result for granted.
    EXPECT_TRUE(std::isnan(Matrix4x4::diagonal({kNaN, 1, 1, 1}).inverse()[0]));
}

TEST(FixedMatrices, RotateInTheirOwnFrame) {
    TestRandom random;
    const auto m2 = wellConditioned<Matrix2x2>(random);
    // rotateDegrees changes the matrix it is called on, hence the copy. The rotation is multiplied
    // on from the right, which turns the matrix about its own axes.
    EXPECT_THAT(Matrix2x2(m2).rotateDegrees(90), IsNear(m2 * Matrix2x2::fromRows({0, -1}, {1, 0}), 1e-5));

    const auto m3 = wellConditioned<Matrix3x3>(random);
    const auto m4 = wellConditioned<Matrix4x4>(random);
    // None of these axes has length 1, so they must be normalised on the way. The first six run
    // along a coordinate axis in either direction, the last two do not.
    const Vector3D axes[] = {{2, 0, 0}, {-2, 0, 0}, {0, 3, 0},  {0, -3, 0},
                             {0, 0, 5}, {0, 0, -5}, {1, -2, 3}, {0, 1, 1}};
    for (const Vector3D& axis : axes) {
        SCOPED_TRACE(testing::PrintToString(axis));
        const Matrix3x3 r = test::referenceRotation(axis, kPi / 6);
        EXPECT_THAT(Matrix3x3(m3).rotate(kPi / 6, axis.x, axis.y, axis.z), IsNear(m3 * r, 1e-5));
        EXPECT_THAT(Matrix3x3(m3).rotateDegrees(30, axis.x, axis.y, axis.z), IsNear(m3 * r, 1e-5));
        EXPECT_THAT(Matrix4x4(m4).rotate(kPi / 6, axis.x, axis.y, axis.z), IsNear(m4 * Matrix4x4(r, {}), 1e-5));
        EXPECT_THAT(Matrix4x4(m4).rotateDegrees(30, axis.x, axis.y, axis.z), IsNear(m4 * Matrix4x4(r, {}), 1e-5));
    }
    // A zero axis has no direction, and the x axis takes its place.
    EXPECT_THAT(Matrix3x3::rotation({}, 1), IsNear(test::referenceRotation({1, 0, 0}, 1), 1e-6));
}

TEST(Matrix3x3, SkewTakesTheCrossProduct) {
    EXPECT_EQ(Vector3D(1, 2, 3).cross({4, 5, 7}), Vector3D(-1, 5, -3));
    EXPECT_EQ(Matrix3x3::skew({1, 2, 3}) * Vector3D(4, 5, 7), Vector3D(-1, 5, -3));
}

// The expected elements are in storage order too. Without row 1 and column 2 the rows (0, 3) and
// (2, 5) remain, stored as 0, 2, 3, 5. No cofactor sign is applied, and a caller who wants
// cofactors has to add it.
TEST(Matrix3x3, MinorDropsARowAndAColumn) {
    EXPECT_THAT(counting<Matrix3x3>().minor(1, 2).elements(), ElementsAre(0, 2, 3, 5));
    EXPECT_THAT(counting<Matrix3x3>().minor(0, 1).elements(), ElementsAre(1, 2, 7, 8));
}

// Columns that are zero or depend on earlier ones leave no direction of their own, yet q must
// still be a full orthonormal basis.
TEST(Matrix3x3, FactorsIntoOrthonormalAndTriangularAtAnyRank) {
    const Vector3D a(1, 2, 2);
    const Vector3D b(-3, 0, 1);
    const struct {
        Matrix3x3 m;
        int rank;
    } cases[] = {
        {Matrix3x3::fromColumns(a, b, {1, 1, -4}), 3}, {Matrix3x3::fromColumns({}, a, b), 2},
        {Matrix3x3::fromColumns(a, b, a + b), 2},      {Matrix3x3::fromColumns(a, 2 * a, -a), 1},
        {Matrix3x3::diagonal({0, 0, 2}), 1},           {Matrix3x3::zero(), 0},
    };
    for (const auto& [m, rank] : cases) {
        SCOPED_TRACE(testing::PrintToString(m));
        const auto [q, r] = m.qr();
        EXPECT_THAT(q * r, IsNear(m, 1e-5));
        EXPECT_THAT(q.transpose() * q, IsNear(Matrix3x3::identity(), 1e-5));
        // Elements below the diagonal have to be exactly zero, not merely small.
        EXPECT_EQ(Vector3D(r(1, 0), r(2, 0), r(2, 1)), Vector3D());
        // A dependent column leaves no positive element on the diagonal of r, so counting the
        // positive ones gives the rank.
        EXPECT_EQ((r(0, 0) > 0) + (r(1, 1) > 0) + (r(2, 2) > 0), rank);
    }
}

TEST(Matrix3x3, FindsOrthonormalSingularVectorsBesideASmallSingularValue) {
    // The decomposition squares M, which leaves the singular vector of a small value the least exact.
    const Vector3D kSingularValues[] = {{2, 1, 0.5f}, {1, 0.6f, 0.004f}, {1, 0.4f, 0.0015f}};
    TestRandom random;
    for (const Vector3D& values : kSingularValues) {
        for (int trial = 0; trial < 200; ++trial) {
            SCOPED_TRACE(testing::Message() << testing::PrintToString(values) << ", trial " << trial);
            // Two random rotations around a diagonal matrix give a matrix whose singular values
            // are known beforehand. They are listed from largest to smallest because svd returns
            // them in that order.
            const Matrix3x3 m =
                test::randomRotation(random) * Matrix3x3::diagonal(values) * test::randomRotation(random).transpose();
            const auto [u, s, v] = m.svd();
            ASSERT_THAT(s, IsNear(values, 1e-4));
            ASSERT_THAT(u * Matrix3x3::diagonal(s) * v.transpose(), IsNear(m, 1e-4));
            ASSERT_THAT(u.transpose() * u, IsNear(Matrix3x3::identity(), 1e-5));
            ASSERT_THAT(v.transpose() * v, IsNear(Matrix3x3::identity(), 1e-5));
        }
    }
}

TEST(Matrix3x3, GivesTheMatrixBackWhateverItsSmallestSingularValues) {
    // Below 0.001 a left singular vector is no longer A v / s but completed, and squaring M leaves the smallest
    // singular values no more exact than about 3e-4 of the largest.
    const Vector3D kSingularValues[] = {{1, 0.5f, 9e-4f}, {1, 0.5f, 5e-4f},  {1, 0.5f, 1e-6f}, {1, 0.5f, 0},
                                        {1, 1, 7e-4f},    {1, 5e-4f, 1e-4f}, {1, 0, 0}};
    TestRandom random;
    // The tolerance of the product grows with the largest singular value. A failed ASSERT leaves
    // only this lambda, and the loops around it carry on with the next trial.
    const auto expectGivenBack = [](const Matrix3x3& m) {
        const auto [u, s, v] = m.svd();
        ASSERT_GE(s.x, s.y);
        ASSERT_GE(s.y, s.z);
        ASSERT_THAT(u * Matrix3x3::diagonal(s) * v.transpose(), IsNear(m, 1e-5 * s.x));
        ASSERT_THAT(u.transpose() * u, IsNear(Matrix3x3::identity(), 1e-5));
        ASSERT_THAT(v.transpose() * v, IsNear(Matrix3x3::identity(), 1e-5));
    };
    for (const Vector3D& values : kSingularValues) {
        for (int trial = 0; trial < 200; ++trial) {
            SCOPED_TRACE(testing::Message() << testing::PrintToString(values) << ", trial " << trial);
            expectGivenBack(test::randomRotation(random) * Matrix3x3::diagonal(values) *
                            test::randomRotation(random).transpose());
        }
    }
    // Essential matrices with elements moved by up to 0.003, whose smallest singular value falls on both sides of
    // 0.001.
    for (int trial = 0; trial < 400; ++trial) {
        SCOPED_TRACE(testing::Message() << "essential matrix, trial " << trial);
        const Vector3D t(random.uniform(-1, 1), random.uniform(-1, 1), random.uniform(-1, 1));
        // The cross product matrix of a unit vector times a rotation has the singular values 1, 1
        // and 0; the noise added next lifts the smallest one off zero.
        Matrix3x3 e = Matrix3x3::skew(t / t.length()) * test::randomRotation(random);
        for (int i = 0; i < Matrix3x3::kElementCount; ++i) e[i] += random.uniform(-0.003f, 0.003f);
        expectGivenBack(e);
    }
}

// Each builder multiplies from the right, so the call written last acts first. (1, 1, 1) is scaled
// to (2, 3, 4), moved to (3, 5, 7) and then turned to (-5, 3, 7).
TEST(Matrix4x4, AppliesTheLastBuilderToAPointFirst) {
    Matrix4x4 m;
    m.rotateDegrees({0, 0, 1}, 90).translate(1, 2, 3).scale(2, 3, 4);
    EXPECT_THAT(m.translation(), IsNear({-2, 1, 3}, 1e-6));
    EXPECT_THAT(m.transformPoint({1, 1, 1}), IsNear({-5, 3, 7}, 1e-6));
}

// In column order the bottom row sits at indices 3, 7, 11 and 15, and the translation at 12 to 14.
// The row keeps its numbers 3, 7, 11 and 15 through both setters.
TEST(Matrix4x4, SetsItsBlocksWithoutTouchingTheBottomRow) {
    auto m = counting<Matrix4x4>();
    EXPECT_THAT(m.upper3x3().elements(), ElementsAre(0, 1, 2, 4, 5, 6, 8, 9, 10));
    m.setUpper3x3(Matrix3x3::zero());
    m.setTranslation({-1, -2, -3});
    EXPECT_THAT(m.elements(), ElementsAre(0, 0, 0, 3, 0, 0, 0, 7, 0, 0, 0, 11, -1, -2, -3, 15));
}

// Here the order is the reverse of the other builders': the projection is multiplied on from the
// left, so the translation acts first and moves z = 0 to the near plane at -2 and z = -4 to the
// far plane at -6.
TEST(Matrix4x4, ProjectsTheViewingVolumeOntoTheCubeAfterItsOwnTransform) {
    const auto project = [](const Matrix4x4& m, const Vector3D& p) { return (m * Vector4D(p, 1)).toVector3D(); };

    const Matrix4x4 frustum = Matrix4x4().translate(0, 0, -2).frustum(-1, 3, -2, 1, 2, 6);
    EXPECT_THAT(project(frustum, {-1, -2, 0}), IsNear({-1, -1, -1}, 1e-6));
    // The far corner is the near one scaled by 6 / 2 = 3, so (3, 1) becomes (9, 3).
    EXPECT_THAT(project(frustum, {9, 3, -4}), IsNear({1, 1, 1}, 1e-6));

    // The 90 degrees are the vertical angle: at depth 2 the half height is 2 * tan(45°) = 2, and
    // the aspect of 2 makes the half width 4.
    const Matrix4x4 perspective = Matrix4x4().translate(0, 0, -2).perspective(90, 2, 2, 6);
    EXPECT_THAT(project(perspective, {-4, -2, 0}), IsNear({-1, -1, -1}, 1e-6));
    EXPECT_THAT(project(perspective, {12, 6, -4}), IsNear({1, 1, 1}, 1e-6));
}

TEST(Matrix4x4, LooksAlongPositiveZ) {
    const Matrix4x4 view = Matrix4x4::lookAt({1, 2, 3}, {6, 2, 3}, {1, 0, 2});
    EXPECT_THAT(view.transformPoint({6, 2, 3}), IsNear({0, 0, 5}, 1e-5));
    // The up vector (1, 0, 2) is not perpendicular to the view along x. Only its perpendicular
    // part counts, so a step along the world's z becomes a step along y.
    EXPECT_THAT(view.transformPoint({1, 2, 4}), IsNear({0, 1, 0}, 1e-5));
    // A determinant of -1 means that the view mirrors: it swaps left- and right-handed axes, so
    // the winding of triangles turns over as well.
    EXPECT_NEAR(view.determinant(), -1, 1e-5);
    // With eye and target at one point there is no direction to look in, and the result is a
    // matrix of zeros apart from the last 1, which has no inverse, instead of NaN.
    EXPECT_THAT(Matrix4x4::lookAt({1, 2, 3}, {1, 2, 3}, {0, 0, 1}), HasElementsOf(Matrix4x4::diagonal({0, 0, 0, 1})));
}

TEST(Printers, WriteRowsToStandardOutput) {
    // Capturing has to start before the first print and ends when the text is fetched.
    testing::internal::CaptureStdout();
    Vector2D(1, 2).print();
    Vector3D(1, 2, 3).print("a");
    Vector4D(1, 2, 3, 4).print("b");
    counting<Matrix2x2>().print("c");
    counting<Matrix3x3>().print();
    counting<Matrix4x4>().print("d");
    // A name adds a heading line, and without one the values stand alone. Rows are printed
    // although columns are stored. In a 3x3 or 4x4 each row but the last ends in a comma; in a 2x2
    // none does.
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "1.000000, 2.000000\n"
              "Vector3D : a\n1.000000, 2.000000, 3.000000\n"
              "Vector4D : b\n1.000000, 2.000000, 3.000000, 4.000000\n"
              "Matrix2x2 : c\n0.000000,  2.000000\n1.000000,  3.000000\n"
              "0.000000,  3.000000,  6.000000,\n1.000000,  4.000000,  7.000000,\n2.000000,  5.000000,  8.000000\n"
              "Matrix4x4 : d\n"
              "0.000000,  4.000000,  8.000000,  12.000000,\n1.000000,  5.000000,  9.000000,  13.000000,\n"
              "2.000000,  6.000000,  10.000000,  14.000000,\n3.000000,  7.000000,  11.000000,  15.000000\n");
}

TEST(Printers, LogARecordForEachRow) {
    // The capture has to exist before printLog is called. Heading, rows and the closing blank line
    // arrive as separate records.
    const test::LogCapture log;
    counting<Matrix4x4>().printLog("view");
    EXPECT_THAT(log.infos(),
                ElementsAre("Matrix4x4 : view\n", "[0.00 4.00, 8.00, 12.00]\n", "[1.00 5.00, 9.00, 13.00]\n",
                            "[2.00 6.00, 10.00, 14.00]\n", "[3.00 7.00, 11.00, 15.00]\n", "\n"));
}

TEST(Printers, WriteFieldsToAStream) {
    const auto text = [](auto print, const auto& value) {
        std::ostringstream out;
        print(out, value);
        return out.str();
    };
    EXPECT_EQ(text(core::printMatrix2x2, counting<Matrix2x2>()), "  0   2 \n  1   3 \n");
    EXPECT_EQ(text(core::printMatrix3x3, counting<Matrix3x3>()), "  0 3 6 \n1 4 7 \n2 5 8 \n");
    // Only the end is compared, which fixes the last row with its fields of 13 characters.
    EXPECT_THAT(text(core::printMatrix4x4, counting<Matrix4x4>()),
                testing::EndsWith("14\n            3            7           11           15\n"));
    EXPECT_EQ(text(core::printVector4D, Vector4D(1, 2.5f, -3, 4)), "         1       2.5        -3         4");

    Pose pose;
    pose.setEulerAngles({0.5f, 1, 1.5f}, {1, -2, 3});
    EXPECT_EQ(text(core::printPose, pose), "Angle=(0.5,1,1.5) Pose=(1,-2,3)");
}

}  // namespace
}  // namespace kelm
