/*
 * Checks singular value decompositions of matrices whose singular values are chosen in advance.
 * matrixWithSingularValues() places the values on a diagonal between two random rotations, so a
 * correct result must return them in descending order and U S Vᵀ must give the matrix back. Most
 * tests repeat this for the algorithms in kAlgorithms, whose tolerances differ. The rest cover
 * small and zero singular values, iteration limits, overflow, refused shapes, and solving or
 * inverting from the factors. U is square with as many columns as the matrix has rows, so it needs
 * columns beyond those that the singular values supply.
 */
#include "math/decomposition/SVD.h"

#include <cstdlib>

#include <gmock/gmock.h>

#include "math/MatrixOperations.h"
#include "math/decomposition/Orthonormal.h"
#include "support/Matchers.h"
#include "support/TestRandom.h"

namespace kelm {
namespace {

using test::HasElementsOf;
using test::IsNear;
using Type = SVD::Type;

// What to expect of one algorithm: its name, the error allowed in the singular values and in U S
// Vᵀ, and the departure of VᵀV from the identity.
struct Algorithm {
    Type type;
    std::string_view name;
    double productTolerance;
    double vTolerance;
};

// Type{7} has a name without a suffix, yet it must decompose like the others and is held to the
// tolerances of Iterative.
constexpr Algorithm kAlgorithms[] = {
    {Type::JacobiRowCyclic, "SVD Jacobi_row_cyclic", 1e-4, 1e-4},
    {Type::JacobiThreshold, "SVD Jacobi_threshold", 1e-4, 1e-4},
    {Type::Iterative, "SVD Iterative", 1e-4, 5e-3},
    {Type::Householder, "SVD Householder", 2e-3, 1e-4},
    {Type{7}, "SVD", 1e-4, 5e-3},
};

// Multiplies one plane rotation for each pair p < q, 36 of them for n = 9. The result is
// orthogonal up to rounding, and for n = 1 it is the identity with nothing drawn.
Matrix<float> randomRotation(int n, test::TestRandom& random) {
    Matrix<float> rotation = Matrix<float>::identity(n);
    for (int p = 0; p < n; ++p) {
        for (int q = p + 1; q < n; ++q) {
            const float angle = random.uniform(-3, 3);
            Matrix<float> turn = Matrix<float>::identity(n);
            turn(p, p) = turn(q, q) = std::cos(angle);
            turn(p, q) = std::sin(angle);
            turn(q, p) = -std::sin(angle);
            rotation = rotation * turn;
        }
    }
    return rotation;
}

// Puts the values on the diagonal of a matrix with one column per value. The callers here pass at
// least as many rows as values, so that the diagonal has room for them.
Matrix<float> diagonalMatrix(int rows, const Vector<float>& values) {
    Matrix<float> matrix(rows, values.length());
    matrix.diagonal().copyFrom(values);
    return matrix;
}

Matrix<float> matrixWithSingularValues(int rows, const Vector<float>& values, uint64_t seed = 1) {
    test::TestRandom random(seed);
    // Drawn in a statement of its own because the operands of * may be evaluated in either order,
    // and the same seed should always give the same matrix.
    const Matrix<float> left = randomRotation(rows, random);
    return left * diagonalMatrix(rows, values) * randomRotation(values.length(), random);
}

TEST(SVD, ReconstructsTheMatrixItWasGivenFromOrthonormalFactors) {
    const std::pair<int, Vector<float>> cases[] = {
        {1, {2}}, {3, {2}}, {4, {2, 0.5f}}, {3, {2, 1, 0.4f}}, {4, {2, 1, 0.4f, 0.1f}}, {9, {2, 1.5f, 1, 0.4f, 0.1f}},
    };
    // Fixes the sequence of std::rand, so that anything drawn from it repeats from run to run.
    std::srand(1);
    for (const Algorithm& algorithm : kAlgorithms) {
        // One object takes all the sizes in turn, so its factors must be resized for each matrix.
        SVD svd(algorithm.type);
        EXPECT_EQ(svd.name(), algorithm.name);
        for (const auto& [rows, values] : cases) {
            SCOPED_TRACE(testing::Message() << algorithm.name << " of " << rows << " x " << values.length());
            const Matrix<float> a = matrixWithSingularValues(rows, values);
            ASSERT_TRUE(svd.decompose(a));
            // Compared position by position, which is why the values in the cases are listed in
            // descending order.
            EXPECT_THAT(svd.singularValues(), IsNear(values, algorithm.productTolerance));
            EXPECT_THAT(svd.matrixU() * diagonalMatrix(rows, svd.singularValues()) * svd.matrixV().transposed(),
                        IsNear(a, algorithm.productTolerance));
            EXPECT_THAT(gramMatrix(svd.matrixV()), IsNear(Matrix<float>::identity(a.cols()), algorithm.vTolerance));
            EXPECT_THAT(gramMatrix(svd.matrixU()), IsNear(Matrix<float>::identity(rows), 2e-3));
        }
    }
}

TEST(SVD, BuildsAnOrthonormalUBesideASmallSingularValue) {
    // A v / s carries the error of v, grown by S[0] / s.
    const std::pair<int, Vector<float>> cases[] = {
        {3, {1, 0.5f, 0.0015f}},
        {5, {1, 0.7f, 0.3f, 0.002f}},
        {9, {2, 1, 0.5f, 0.2f, 0.1f, 0.05f, 0.02f, 0.01f, 0.0012f}},
    };
    for (const Type type : {Type::JacobiRowCyclic, Type::JacobiThreshold}) {
        for (const auto& [rows, values] : cases) {
            for (uint64_t seed = 1; seed <= 50; ++seed) {
                SCOPED_TRACE(testing::Message() << static_cast<int>(type) << ": " << rows << " x " << values.length()
                                                << ", seed " << seed);
                const Matrix<float> a = matrixWithSingularValues(rows, values, seed);
                SVD svd(type);
                ASSERT_TRUE(svd.decompose(a));
                // In the first case S[0] / s is 1 / 0.0015, about 667, which turns a float
                // rounding error of 1.2e-7 into 8e-5. That exceeds the 1e-5 allowed here, so the
                // columns of U need more than a plain division.
                ASSERT_THAT(gramMatrix(svd.matrixU()), IsNear(Matrix<float>::identity(rows), 1e-5));
                ASSERT_THAT(svd.matrixU() * diagonalMatrix(rows, svd.singularValues()) * svd.matrixV().transposed(),
                            IsNear(a, 1e-4));
            }
        }
    }
}

TEST(SVD, CompletesALeftVectorOnTheSideOfAV) {
    // Below 0.001 a column of U is completed rather than taken from A v / s, and either way along its line would do
    // for orthonormality, but only one gives A back.
    const std::pair<int, Vector<float>> cases[] = {{3, {1, 0.5f, 9e-4f}}, {3, {1, 0.5f, 2e-4f}}, {4, {1, 0.5f, 5e-4f}}};
    for (const auto& [rows, values] : cases) {
        for (uint64_t seed = 1; seed <= 20; ++seed) {
            SCOPED_TRACE(testing::Message() << rows << " x " << values.length() << ", seed " << seed);
            const Matrix<float> a = matrixWithSingularValues(rows, values, seed);
            SVD svd(Type::JacobiRowCyclic);
            ASSERT_TRUE(svd.decompose(a));
            const Matrix<float> product = a * svd.matrixV();
            const int last = values.length() - 1;
            // The last column of A V should be s times the last column of U, so their dot product
            // is positive. With the sign reversed, U S Vᵀ would be off by 2 s, or 0.0018 for s =
            // 9e-4.
            EXPECT_GT(dot(product.column(last), svd.matrixU().column(last)), 0.0f);
        }
    }
}

TEST(SVD, TheLastColumnOfVSpansTheNullSpace) {
    const Matrix<float> a = matrixWithSingularValues(6, {2, 1, 0.4f, 0});
    for (const Algorithm& algorithm : kAlgorithms) {
        const SVD svd(a, algorithm.type);
        const VectorView<float> last = svd.matrixV().column(3);
        // The length is checked as well because a zero vector would also satisfy A v = 0.
        EXPECT_NEAR(dot(last, last), 1, 1e-4) << algorithm.name;
        EXPECT_THAT(a * last, IsNear(Vector<float>(6), algorithm.productTolerance)) << algorithm.name;
    }
}

TEST(SVD, SortsStablyWithTheColumnsFollowing) {
    const SVD svd(diagonalMatrix(4, {1, 2, 3, 2}));
    EXPECT_THAT(svd.singularValues(), IsNear({3, 2, 2, 1}, 0));
    // The sorted values come from columns 2, 1, 3 and 0, and V has its ones in those rows. The two
    // equal values keep their order, column 1 before column 3.
    EXPECT_THAT(svd.matrixV(), HasElementsOf(Matrix<float>({{0, 0, 0, 1}, {0, 1, 0, 0}, {1, 0, 0, 0}, {0, 0, 1, 0}})));
}

TEST(SVD, OnlyTheRowCyclicTypeSucceedsAtItsIterationLimit) {
    const Matrix<float> a = matrixWithSingularValues(4, {2, 1, 0.4f, 0.1f});
    for (const Algorithm& algorithm : kAlgorithms) {
        // One iteration is too few for this matrix. The row-cyclic type returns true all the same,
        // so its result does not tell whether it converged.
        EXPECT_EQ(SVD(algorithm.type, 1).compute(a), algorithm.type == Type::JacobiRowCyclic) << algorithm.name;
    }

    // AᵀA has 1.5 beside its diagonal, so the threshold starts at 1.06 and needs 21 sweeps to reach 1e-20.
    const Matrix<float> shear({{1, 1.5f}, {0, 1}});
    // Limits on both sides of the count pin it exactly: 20 sweeps fail and 21 succeed.
    EXPECT_FALSE(SVD(Type::JacobiThreshold, 20).compute(shear));
    EXPECT_TRUE(SVD(Type::JacobiThreshold, 21).compute(shear));
}

TEST(SVD, EndsOnInputThatNeverConverges) {
    // The square of 1e30 is beyond the largest float, about 3.4e38, so even the finite element
    // leads to infinities.
    for (const float element : {NAN, INFINITY, 1e30f}) {
        const Matrix<float> a({{element, 1e30f}, {0, 1e30f}});
        for (const Type type : {Type::JacobiThreshold, Type::Householder}) EXPECT_FALSE(SVD(type).compute(a));
        EXPECT_FALSE(SVD(Type::Iterative, 1000).compute(a));
        // Even on such input the default type has to return and leave a U with a row for each row
        // of the matrix.
        EXPECT_EQ(SVD(a).matrixU().rows(), 2);
    }
}

TEST(SVD, FailsWhenSquaresOverflowAlthoughNothingIsLeftToRotate) {
    // A single column leaves no pair to rotate, so a test for convergence alone would pass at
    // once. The failure has to come from the overflowing sum of squares.
    const Matrix<float> column({{1e30f}, {1e30f}});
    for (const Type type : {Type::JacobiThreshold, Type::Iterative, Type::Householder}) {
        EXPECT_FALSE(SVD(type, 1000).compute(column));
    }
}

TEST(SVD, AcceptsEmptyAndZeroMatricesButNotWideOnes) {
    for (const Algorithm& algorithm : kAlgorithms) {
        SCOPED_TRACE(algorithm.name);
        SVD svd(algorithm.type);
        ASSERT_TRUE(svd.compute({}));
        EXPECT_EQ(svd.determinant(), 1);
        // A zero matrix supplies no direction for U, so its three columns all have to be
        // completed.
        ASSERT_TRUE(svd.compute(Matrix<float>(3, 2)));
        EXPECT_TRUE(core::isOrthonormal(svd.matrixU()) && core::isOrthonormal(svd.matrixV()));

        // The object still holds the factors of the zero matrix, and the refusal must clear them
        // so that solve() has nothing to answer from.
        EXPECT_FALSE(svd.compute(Matrix<float>(2, 3)));
        EXPECT_TRUE(svd.matrixU().empty() && svd.matrixV().empty() && svd.singularValues().empty());
        Vector<float> x(3);
        EXPECT_FALSE(svd.solve(Vector<float>(3), x));
    }
}

TEST(SVD, SolvesOnlyWithinTheRange) {
    // The matrix maps x to (2 x[1], 0, 0), so a right-hand side with 0.01 in another place is out
    // of reach. Refused calls, including the one with a wrong length, leave the 7s in x.
    const SVD svd(Matrix<float>({{0, 2}, {0, 0}, {0, 0}}));
    Vector<float> x = {7, 7, 7};
    EXPECT_FALSE(svd.solve(Vector<float>{4, 0.01f, 0}, x));
    EXPECT_FALSE(svd.solve(Vector<float>{4, 0, 0.01f}, x));
    EXPECT_FALSE(svd.solve(Vector<float>{4, 0}, x));
    EXPECT_THAT(x, IsNear({7, 7, 7}, 0));
    ASSERT_TRUE(svd.solve(Vector<float>{4, 0, 0}, x));
    // x[0] has no influence on the product and comes out as 0. x has three elements although the
    // matrix has two columns, and the last one is 0.
    EXPECT_THAT(x, IsNear({0, 2, 0}, 1e-6));
}

TEST(SVD, InverseAndUnsignedDeterminantNeedASquareMatrix) {
    Matrix<float> inverse;
    // A singular value of 0.0005 is too small to invert, even though the matrix is square and not
    // exactly singular.
    EXPECT_FALSE(SVD(diagonalMatrix(2, {2, 0.0005f})).inverse(inverse));
    EXPECT_FALSE(SVD(diagonalMatrix(3, {2, 4})).inverse(inverse));
    EXPECT_TRUE(inverse.empty());
    EXPECT_EQ(SVD(diagonalMatrix(3, {2, 4})).determinant(), 0);
    // The true determinant is -3. The product of the singular values has lost the sign.
    EXPECT_EQ(SVD(Matrix<float>({{0, 3}, {1, 0}})).determinant(), 3);
}

TEST(Orthonormal, CompletionSkipsBasisVectorsThatAreAlreadySpanned) {
    // Only the middle column is marked as present, and the 9s merely fill the places to be
    // written. The first basis vector equals that column and is skipped, so the second and third
    // go into columns 0 and 2.
    Matrix<float> basis({{9, 1, 9}, {9, 0, 9}, {9, 0, 9}});
    Vector<bool> present = {false, true, false};
    EXPECT_FALSE(core::isOrthonormal(basis));
    core::completeOrthonormalColumns(basis, present);
    EXPECT_THAT(basis, HasElementsOf(Matrix<float>({{0, 1, 0}, {1, 0, 0}, {0, 0, 1}})));
    EXPECT_THAT(present.elements(), testing::Each(true));
    EXPECT_TRUE(core::isOrthonormal(basis));
}

}  // namespace
}  // namespace kelm
