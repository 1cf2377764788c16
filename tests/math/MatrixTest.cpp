/*
 * Pins down who owns the elements of buffers, vectors and matrices, and when an assignment writes
 * through a view, copies, or allocates anew. Views are laid over local arrays, and those arrays
 * are then inspected for writes that should or should not have reached them. The last test turns
 * to the matchers, on which the other tests rely.
 */
#include "math/Matrix.h"

#include <array>
#include <climits>

#include <gmock/gmock.h>

#include "support/Matchers.h"
#include "support/TestRandom.h"

namespace kelm {
namespace {

using test::HasElementsOf;
using test::IsNear;
using testing::ElementsAre;
using testing::Not;

TEST(AlignedBuffer, AssignKeepsALargeEnoughBlockAndNeverWritesToBorrowedElements) {
    const std::array source = {1, 2, 3};
    AlignedBuffer<int> owner(8);
    const int* block = owner.data();
    EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % 64, 0u);
    // count is the size of the block, not of what was last assigned, so it stays 8. Assigning
    // nothing gives the block up.
    owner.assign(3, source.data());
    EXPECT_EQ(owner.data(), block);
    EXPECT_EQ(owner.count(), 8u);
    EXPECT_THAT(std::span(block, 3), HasElementsOf(source));
    owner.assign(0, source.data());
    EXPECT_EQ(owner.data(), nullptr);
    EXPECT_FALSE(owner.owns());

    std::array foreign = {7, 7, 7, 7};
    auto borrower = AlignedBuffer<int>::view(foreign);
    borrower.assign(3, source.data());
    EXPECT_TRUE(borrower.owns());
    EXPECT_EQ(borrower.count(), 3u);
    EXPECT_THAT(foreign, ElementsAre(7, 7, 7, 7));
}

TEST(AlignedBuffer, ASizeBeyondTheAddressSpaceFailsLikeAStandardContainer) {
    // The size, 4 · (2^31 - 1)² bytes, is just below 2^64. It still fits a 64-bit count, so it is
    // the allocation that has to fail.
    EXPECT_THROW(Matrix<float>(INT_MAX, INT_MAX), std::bad_alloc);
}

TEST(Vector, AssignmentTruncatesOrPadsWhileAssignTakesTheLength) {
    Vector<float> four = {9, 9, 9, 9};
    four = Vector<float>{1, 2};
    EXPECT_THAT(four, IsNear({1, 2, 0, 0}, 0));

    Vector<float> one(1);
    one = four;
    EXPECT_THAT(one, IsNear({1}, 0));
    one.assign(four);
    EXPECT_THAT(one, HasElementsOf(four));
}

TEST(Vector, AViewWritesThroughItsStrideAndItsCopyIsCompact) {
    std::array<float, 5> memory = {1, 2, 3, 4, 5};
    auto view = Vector<float>::view(memory.data(), 3, 2);
    const Vector<float> copy = view;
    // The view covers the places 0, 2 and 4. The missing third value is padded with 0, which
    // overwrites the 5.
    view = Vector<float>{7, 8};
    EXPECT_THAT(memory, ElementsAre(7, 2, 8, 4, 0));
    EXPECT_THAT(copy.elements(), IsNear({1, 3, 5}, 0));

    // Resizing the view moves it to zeroed storage of its own; the borrowed elements are not
    // carried over.
    view.resize(4);
    EXPECT_TRUE(view.owns());
    EXPECT_THAT(view, IsNear({0, 0, 0, 0}, 0));
}

TEST(Vector, GrowingKeepsTheWholeBlockAndConstructsNewElements) {
    struct Record {
        int index = -1;
    };
    Vector<Record> records(2);
    records[1].index = 5;
    // A negative length counts as 0 but keeps the block. Growing to 3 then copies both old
    // records, although the length was 0, and constructs just the third.
    records.resize(-3);
    EXPECT_TRUE(records.empty());
    records.resize(3);
    EXPECT_EQ(records.count(), 3u);
    EXPECT_EQ(records[1].index, 5);
    EXPECT_EQ(records[2].index, -1);
}

TEST(Matrix, OutsideReadsAsNaNOrZeroWhateverWasWrittenThere) {
    Matrix<float> reals(2, 3);
    Matrix<uint8_t> bytes(2, 3);
    // In compact storage, column 3 of row 0 would be the element (1, 0), so each index needs its
    // own check.
    for (const auto& [r, c] : {std::pair(2, 0), {0, 3}, {-1, 0}, {0, INT_MIN}}) {
        reals(r, c) = 5;
        bytes(r, c) = 5;
        EXPECT_EQ(std::bit_cast<uint32_t>(reals(r, c)), 0x7f810000u);
        EXPECT_EQ(std::bit_cast<uint32_t>(std::as_const(reals)(r, c)), 0x7f810000u);
        EXPECT_EQ(bytes(r, c), 0);
    }
    EXPECT_THAT(reals, HasElementsOf(Matrix<float>(2, 3)));
}

TEST(Matrix, WithoutElementsHasNoStorage) {
    for (const int rows : {0, -4}) {
        const Matrix<float> matrix(rows, 5);
        EXPECT_EQ(matrix.rows(), 0);
        EXPECT_EQ(matrix.rowStride(), 5);
        EXPECT_EQ(matrix.data(), nullptr);
        EXPECT_FALSE(matrix.owns());
    }
}

TEST(Matrix, ACopiedTransposeStaysTransposedAndACopiedWindowIsCompact) {
    const Matrix<float> a({{1, 2, 3}, {4, 5, 6}});
    const Matrix<float> transpose(a.transposed());
    EXPECT_THAT(transpose, HasElementsOf(Matrix<float>({{1, 4}, {2, 5}, {3, 6}})));
    EXPECT_EQ(transpose.rowStride(), 1);
    EXPECT_EQ(transpose.colStride(), 3);

    // The window has gaps, so its copy is packed in logical order, row by row. The gapless
    // transpose above kept its memory order and swapped strides instead.
    const Matrix<float> corner(a.window(0, 1, 2, 2).transposed());
    EXPECT_THAT(corner.elements(), IsNear({2, 5, 3, 6}, 0));
}

TEST(Matrix, CanBeAssignedAViewOfItself) {
    const Matrix<uint8_t> original = test::TestRandom().byteMatrix(4, 6);
    Matrix<uint8_t> a = original;
    // Source and destination share memory here, so copying element by element would read values
    // already overwritten.
    a = a.transposed();
    EXPECT_THAT(a, HasElementsOf(original.transposed()));
    a.transposeInPlace();
    a = a.window(1, 0, 3, 6);
    EXPECT_THAT(a, HasElementsOf(original.window(1, 0, 3, 6)));
    a = a.window(1, 2, 2, 3);
    EXPECT_THAT(a, HasElementsOf(original.window(2, 2, 2, 3)));
    EXPECT_TRUE(a.owns());
}

TEST(Matrix, AMovedViewStaysAViewWhileCopiesAndAssignmentsLeaveTheMemoryAlone) {
    std::array<float, 5> memory = {1, 2, 3, 4, 5};
    const auto padded = [&] { return Matrix<float>::view(memory.data(), 2, 2, 3); };
    Matrix<float> view;
    view = padded();
    view(1, 1) = 9;

    Matrix<float> copy = view;
    copy.fill(0);
    // Assigning a named matrix gives the view its own elements, so the zeros never reach memory.
    view = copy;
    view = padded();
    // setIdentity detaches the view as well, whereas copyFrom and fill below write through. The 3
    // between the rows belongs to no element and survives.
    view.setIdentity();
    EXPECT_THAT(view, HasElementsOf(Matrix<float>({{1, 0}, {0, 1}})));
    EXPECT_THAT(memory, ElementsAre(1, 2, 3, 4, 9));

    padded().copyFrom(view);
    EXPECT_THAT(memory, ElementsAre(1, 0, 3, 0, 1));
    padded().fill(7);
    EXPECT_THAT(memory, ElementsAre(7, 7, 3, 7, 7));
}

TEST(Matrix, ColumnsDiagonalsAndWindowsLookIntoTheMatrix) {
    Matrix<int32_t> a({{1, 2, 3}, {4, 5, 6}});
    EXPECT_THAT(a.diagonal(), IsNear({1, 5}, 0));
    EXPECT_THAT(a.transposed().column(1), IsNear({4, 5, 6}, 0));
    // The start 1 plus INT_MAX columns overflows an int, so the clipping must not simply add them.
    EXPECT_THAT(a.window(-1, 1, INT_MAX, INT_MAX), HasElementsOf(Matrix<int32_t>({{2, 3}, {5, 6}})));
    EXPECT_TRUE(a.window(0, 3, 2, 2).empty());
    a.column(2).fill(0);
    EXPECT_THAT(a, HasElementsOf(Matrix<int32_t>({{1, 2, 0}, {4, 5, 0}})));
}

TEST(Matrix, PartsOfATemporaryAreCopied) {
    // A view would dangle here, since the identity matrix dies at the end of the declaration.
    const Vector<float> column(Matrix<float>::identity(3).column(1));
    const Matrix<float> window(Matrix<float>::identity(3).window(1, 0, 1, 3));
    EXPECT_TRUE(column.owns() && window.owns());
    EXPECT_THAT(window, HasElementsOf(column));
}

TEST(Matrix, ReshapeKeepsAMatrixOfTheRightShape) {
    Matrix<float> a({{1, 2}, {3, 4}});
    a.reshape(2, 2);
    EXPECT_EQ(a(1, 1), 4);
    // Another shape gives zeros, even though the number of elements is the same.
    a.reshape(1, 4);
    EXPECT_THAT(a, HasElementsOf(Matrix<float>(1, 4)));
}

TEST(IsNear, TellsShapesDistantElementsAndNaNApart) {
    const Vector<float> v = {1, 2};
    EXPECT_THAT(v, IsNear({1.05, 2}, 0.1));
    EXPECT_THAT(v, Not(IsNear({1, 2.2}, 0.1)));
    EXPECT_THAT(v, Not(IsNear({1, NAN}, 0.1)));
    // Both hold six zeros, so only the shape can tell them apart.
    EXPECT_THAT(Matrix<float>(2, 3), Not(HasElementsOf(Matrix<float>(3, 2))));
}

}  // namespace
}  // namespace kelm
