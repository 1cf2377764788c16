/*
 * Runs the Cholesky, LU, LUP and SVD decompositions through their common interface, then checks
 * what is particular to Cholesky and LUP. A matrix goes to decompose() first, and solve(),
 * inverse() and determinant() then answer from the result it stored. The shared helpers plant a
 * solution and look for it again, while the refusal tests pin what is left in the outputs when
 * there is no answer. Objects are reused between matrices on purpose, so that leftovers of an
 * earlier decomposition would show.
 */
#include "math/decomposition/MatrixDecomposition.h"

#include <memory>

#include <gmock/gmock.h>

#include "math/MatrixOperations.h"
#include "math/decomposition/Cholesky.h"
#include "math/decomposition/LU.h"
#include "math/decomposition/SVD.h"
#include "support/Matchers.h"
#include "support/TestRandom.h"

namespace kelm {
namespace {

using test::HasElementsOf;
using test::IsNear;

constexpr Cholesky::Algorithm kCholeskyAlgorithms[] = {Cholesky::Algorithm::OuterProduct,
                                                       Cholesky::Algorithm::ColumnByColumn};

std::vector<std::unique_ptr<MatrixDecomposition>> triangularDecompositions() {
    std::vector<std::unique_ptr<MatrixDecomposition>> all;
    for (const auto algorithm : kCholeskyAlgorithms) all.push_back(std::make_unique<Cholesky>(algorithm));
    all.push_back(std::make_unique<LU>());
    all.push_back(std::make_unique<LUP>());
    return all;
}

// Plants a solution, multiplies it by a to get the right-hand side and expects solve() to recover
// it. A failed ASSERT leaves only this helper, and the calling test goes on.
void expectSolvesAndInverts(MatrixDecomposition& decomposition, MatrixView<float> a, test::TestRandom& random) {
    const int n = a.rows();
    ASSERT_TRUE(decomposition.decompose(a));

    const Vector<float> planted(random.matrix(n, 1).column(0));
    Vector<float> b = a * planted;
    Vector<float> x(n);
    ASSERT_TRUE(decomposition.solve(b, x));
    EXPECT_THAT(x, IsNear(planted, 1e-4));
    // The right-hand side is also the output here, and must give the same elements as the call
    // with a separate x.
    ASSERT_TRUE(decomposition.solve(b, b));
    EXPECT_THAT(b, HasElementsOf(x));

    // Starts with the wrong shape, so inverse() has to resize its output to n x n.
    Matrix<float> inverse(1, 20);
    ASSERT_TRUE(decomposition.inverse(inverse));
    EXPECT_THAT(a * inverse, IsNear(Matrix<float>::identity(n), 1e-4));
}

TEST(MatrixDecomposition, SolvesAndInvertsPositiveDefiniteSystems) {
    auto decompositions = triangularDecompositions();
    decompositions.push_back(std::make_unique<SVD>());
    test::TestRandom random;
    // The orders go up and down because the same objects are used throughout and must both grow
    // and shrink their storage.
    for (const int n : {1, 12, 2, 7}) {
        Matrix<float> a = gramMatrix(random.matrix(n, n));
        // A Gram matrix has no negative eigenvalue but can be close to singular. Adding 1 to the
        // diagonal lifts them all to at least 1.
        for (int i = 0; i < n; ++i) a(i, i) += 1;
        for (const auto& decomposition : decompositions) {
            SCOPED_TRACE(testing::Message() << decomposition->name() << " of order " << n);
            expectSolvesAndInverts(*decomposition, a, random);
        }
    }
}

TEST(MatrixDecomposition, FindsDeterminants) {
    for (const auto& decomposition : triangularDecompositions()) {
        ASSERT_TRUE(decomposition->decompose(Matrix<float>({{2, -1, 0}, {-1, 2, -1}, {0, -1, 2}})));
        EXPECT_NEAR(decomposition->determinant(), 4, 1e-5) << decomposition->name();
        // The determinant of an empty matrix is the empty product, 1, and does not count as a
        // failure.
        ASSERT_TRUE(decomposition->decompose(Matrix<float>()));
        EXPECT_EQ(decomposition->determinant(), 1) << decomposition->name();
    }
}

TEST(MatrixDecomposition, AnswersNothingWithoutASuccessfulDecomposition) {
    // Two shapes that are not square, a matrix whose second pivot is 4 - 2 · 2 = 0, a pivot of
    // 1e-7, and a NaN on the diagonal and below it.
    const Matrix<float> refused[] = {
        Matrix<float>({{1, 0, 0}, {0, 1, 0}}), Matrix<float>({{1, 0}, {0, 1}, {0, 0}}),
        Matrix<float>({{1, 2}, {2, 4}}),       Matrix<float>({{1e-7f, 0}, {0, 1}}),
        Matrix<float>({{1, 0}, {0, NAN}}),     Matrix<float>({{1, 0}, {NAN, 1}}),
    };
    for (const auto& decomposition : triangularDecompositions()) {
        SCOPED_TRACE(decomposition->name());
        const auto expectNoAnswers = [&] {
            Vector<float> x = {7, 7};
            Matrix<float> inverse;
            EXPECT_FALSE(decomposition->solve(Vector<float>{1, 1}, x));
            // The 7s show whether a refused solve touched x: LU clears it, the others leave it
            // alone.
            EXPECT_THAT(x.elements(), testing::Each(decomposition->name() == "LU" ? 0 : 7));
            EXPECT_FALSE(decomposition->inverse(inverse));
            EXPECT_EQ(decomposition->determinant(), 0);
        };
        expectNoAnswers();
        for (const Matrix<float>& a : refused) {
            // Succeeding first gives the object factors of the right size, so an answer after the
            // refusal would reveal that they were still in use.
            ASSERT_TRUE(decomposition->decompose(Matrix<float>::identity(2)));
            EXPECT_FALSE(decomposition->decompose(a));
            expectNoAnswers();
        }
    }
}

TEST(MatrixDecomposition, RefusesARightHandSideOfAnotherLength) {
    for (const auto& decomposition : triangularDecompositions()) {
        Vector<float> x = {7, 7};
        ASSERT_TRUE(decomposition->decompose(Matrix<float>::identity(2)));
        EXPECT_FALSE(decomposition->solve(Vector<float>{1, 1, 1}, x));
        // Here LUP sides with LU and leaves no 7 behind, although without a decomposition it does
        // not touch x.
        EXPECT_THAT(x.elements(), testing::Each(decomposition->name() == "Cholesky" ? 7 : 0));
    }
}

TEST(Cholesky, KeepsTheColumnsBeforeARefusedRadicand) {
    for (const auto algorithm : kCholeskyAlgorithms) {
        Cholesky cholesky(algorithm);
        // The 99 above the diagonal has no effect, as the factor comes from the lower triangle: √4
        // = 2, 2 / 2 = 1 and √(10 - 1) = 3.
        ASSERT_TRUE(cholesky.decompose(Matrix<float>({{4, 99}, {2, 10}})));
        EXPECT_THAT(cholesky.factor(), HasElementsOf(Matrix<float>({{2, 0}, {1, 3}})));
        // The second radicand is 1 - 3² = -8. The first column, 2 and 6 / 2 = 3, stays in the
        // factor and the refused place holds 0.
        EXPECT_FALSE(cholesky.decompose(Matrix<float>({{4, 6}, {6, 1}})));
        EXPECT_THAT(cholesky.factor(), HasElementsOf(Matrix<float>({{2, 0}, {3, 0}})));
        EXPECT_TRUE(cholesky.decompose(Matrix<float>({{1e-6f, 0}, {0, 1}})));
    }
    // A value that names neither algorithm must fail even on the identity.
    EXPECT_FALSE(Cholesky(Cholesky::Algorithm{2}).decompose(Matrix<float>::identity(2)));
}

TEST(LUP, PivotsOnTheFirstLargestMagnitudeAndSignsTheDeterminant) {
    const Matrix<float> exchange({{0, 2}, {1, 0}});
    EXPECT_FALSE(LU().decompose(exchange));
    LUP lup;
    // One row exchange puts 1 and 2 on the diagonal, so the determinant is -(1 · 2). Assignment
    // has to carry that sign along with the factors.
    ASSERT_TRUE(lup.decompose(exchange));
    EXPECT_EQ(lup.determinant(), -2);
    LUP assigned;
    assigned = lup;
    EXPECT_EQ(assigned.determinant(), -2);

    // -2 and 2 tie in the first column and the upper row wins. The next pivot is 4 + 1 = 5 from
    // the last row, then 3 remains: -2 · 5 · 3 = -30, with the sign kept by two exchanges.
    ASSERT_TRUE(lup.decompose(Matrix<float>({{1, 0, 3}, {-2, 1, 0}, {2, 4, 0}})));
    EXPECT_THAT(lup.permutation(), testing::ElementsAre(1, 2, 0));
    EXPECT_NEAR(lup.determinant(), -30, 1e-5);

    test::TestRandom random;
    // The random matrix is a temporary that lives until the whole call has ended, so a view into
    // it stays valid inside the helper.
    expectSolvesAndInverts(lup, random.matrix(12, 12).window(1, 2, 9, 9).transposed(), random);
}

TEST(LUP, NeedsAPivotAboveTheThresholdWhichLUStillAccepts) {
    // The rest of the first column is zero, so no exchange can offer LUP a larger pivot.
    const Matrix<float> a({{0.001f, 0}, {0, 1}});
    EXPECT_TRUE(LU().decompose(a));
    EXPECT_FALSE(LUP().decompose(a));
}

}  // namespace
}  // namespace kelm
