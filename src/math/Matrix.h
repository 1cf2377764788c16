#pragma once

#include <algorithm>
#include <bit>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <span>
#include <type_traits>
#include <utility>

#include "math/AlignedBuffer.h"
#include "math/Vector.h"

namespace kelm {

/// A read-only look at a matrix in someone else's memory: element (r, c) is `data[r * rowStride + c * colStride]`.
///
/// It is to `Matrix` what `std::string_view` is to `std::string`: every `Matrix` is one, it can be laid over constant
/// pixels, and copying it copies no element. Take it by value for an input and `Matrix<T>&` for an output:
///
///     bool sobel(MatrixView<uint8_t> source, Matrix<int16_t>& gradients);
///     sobel(MatrixView(pixels, height, width), gradients);
template <typename T>
class MatrixView {
public:
    /// What every position outside a matrix reads as: a NaN for `float`, otherwise zero.
    static constexpr T outOfRangeElement = [] {
        if constexpr (std::is_same_v<T, float>) {
            return std::bit_cast<float>(uint32_t{0x7f810000});
        } else {
            return T();
        }
    }();

    constexpr MatrixView() = default;

    /// Rows that follow one another without gaps. Negative sizes count as 0.
    constexpr MatrixView(const T* data, int rows, int cols) : MatrixView(data, rows, cols, std::max(cols, 0)) {}

    /// Strides count elements and are not negative.
    constexpr MatrixView(const T* data, int rows, int cols, int rowStride, int colStride = 1)
        : data_(data),
          rows_(std::max(rows, 0)),
          cols_(std::max(cols, 0)),
          rowStride_(rowStride),
          colStride_(colStride) {}

    [[nodiscard]] constexpr const T* data() const { return data_; }
    [[nodiscard]] constexpr int rows() const { return rows_; }
    [[nodiscard]] constexpr int cols() const { return cols_; }
    [[nodiscard]] constexpr int rowStride() const { return rowStride_; }
    [[nodiscard]] constexpr int colStride() const { return colStride_; }

    /// rows × cols.
    [[nodiscard]] constexpr size_t count() const { return static_cast<size_t>(rows_) * static_cast<size_t>(cols_); }
    [[nodiscard]] constexpr bool empty() const { return rows_ == 0 || cols_ == 0; }
    [[nodiscard]] constexpr bool isSquare() const { return rows_ == cols_; }

    /// Whether the elements lie row after row without gaps, as those of a fresh matrix do.
    [[nodiscard]] constexpr bool isCompact() const { return colStride_ == 1 && rowStride_ == cols_; }

    template <typename U>
    [[nodiscard]] constexpr bool hasShapeOf(MatrixView<U> other) const {
        return rows_ == other.rows() && cols_ == other.cols();
    }

    [[nodiscard]] constexpr bool contains(int r, int c) const {
        return static_cast<unsigned>(r) < static_cast<unsigned>(rows_) &&
               static_cast<unsigned>(c) < static_cast<unsigned>(cols_);
    }

    /// Element (r, c), or `outOfRangeElement`.
    [[nodiscard]] constexpr T operator()(int r, int c) const {
        return contains(r, c) ? unchecked(r, c) : outOfRangeElement;
    }

    /// Element (r, c), for loops that keep within the matrix by construction.
    [[nodiscard]] constexpr const T& unchecked(int r, int c) const { return data_[offsetOf(r, c)]; }

    /// The first element of row r, unchecked, for pixel loops. The others follow `colStride` apart.
    [[nodiscard]] constexpr const T* row(int r) const { return data_ + offsetOf(r, 0); }

    /// All elements of a compact matrix, row after row.
    [[nodiscard]] constexpr std::span<const T> elements() const {
        assert(isCompact());
        return {data_, count()};
    }

    /// Column c, unchecked.
    [[nodiscard]] constexpr VectorView<T> column(int c) const {
        return empty() ? VectorView<T>() : VectorView<T>(data_ + offsetOf(0, c), rows_, rowStride_);
    }

    [[nodiscard]] constexpr VectorView<T> diagonal() const {
        return {data_, std::min(rows_, cols_), rowStride_ + colStride_};
    }

    [[nodiscard]] constexpr MatrixView transposed() const { return {data_, cols_, rows_, colStride_, rowStride_}; }

    /// The part of the `rows` × `cols` block at (top, left) that lies inside the matrix; 0 × 0 when none does.
    [[nodiscard]] constexpr MatrixView window(int top, int left, int rows, int cols) const {
        const int64_t bottom = std::min<int64_t>(int64_t{top} + rows, rows_);
        const int64_t right = std::min<int64_t>(int64_t{left} + cols, cols_);
        top = std::max(top, 0);
        left = std::max(left, 0);
        if (top >= bottom || left >= right) return {};
        return {data_ + offsetOf(top, left), static_cast<int>(bottom - top), static_cast<int>(right - left), rowStride_,
                colStride_};
    }

protected:
    [[nodiscard]] constexpr ptrdiff_t offsetOf(int r, int c) const {
        return ptrdiff_t{r} * rowStride_ + ptrdiff_t{c} * colStride_;
    }

private:
    const T* data_ = nullptr;
    int rows_ = 0;
    int cols_ = 0;
    int rowStride_ = 0;
    int colStride_ = 1;
};

/// A dense matrix that owns its elements or, made by `view`, writes to someone else's, such as an image plane.
/// Its arithmetic is in "math/MatrixOperations.h".
///
/// - A copy, by construction or assignment, always owns its elements. The copy of a gapless transpose keeps its
///   strides; any other is compact.
/// - A move hands over the block or the view and leaves the source 0 × 0.
/// - Assignment replaces the matrix, shape included, and never writes to viewed memory; `copyFrom` does.
template <typename T>
class Matrix : public MatrixView<T> {
    using View = MatrixView<T>;

public:
    Matrix() = default;

    /// Compact and zero-filled. Negative sizes count as 0.
    Matrix(int rows, int cols) : storage_(View(nullptr, rows, cols).count()) { setLayout(View(nullptr, rows, cols)); }

    /// From its rows, as in `Matrix<float>({{1, 2}, {3, 4}})`. The first row sets the width.
    explicit Matrix(std::initializer_list<std::initializer_list<T>> rows)
        : Matrix(static_cast<int>(rows.size()), rows.size() == 0 ? 0 : static_cast<int>(rows.begin()->size())) {
        int r = 0;
        for (const auto& values : rows) {
            std::copy_n(values.begin(), std::min(values.size(), static_cast<size_t>(this->cols())), row(r++));
        }
    }

    explicit Matrix(View source) { *this = source; }

    [[nodiscard]] static Matrix identity(int n) {
        Matrix matrix(n, n);
        matrix.diagonal().fill(T(1));
        return matrix;
    }

    /// A matrix in the caller's memory, which must outlive it, laid out as for `MatrixView`.
    [[nodiscard]] static Matrix view(T* data, int rows, int cols) { return Matrix(data, View(data, rows, cols)); }
    [[nodiscard]] static Matrix view(T* data, int rows, int cols, int rowStride, int colStride = 1) {
        return Matrix(data, View(data, rows, cols, rowStride, colStride));
    }

    Matrix(const Matrix& other) : Matrix(View(other)) {}
    Matrix(Matrix&& other) noexcept { swap(other); }

    /// `source` may look into this matrix, as in `a = a.transposed()`. An owned block that is large enough is reused.
    Matrix& operator=(View source) {
        if (isGapless(source)) {
            storage_.assign(source.count(), source.data());
            setLayout(source);
        } else {
            Matrix compact(source.rows(), source.cols());
            compact.copyFrom(source);
            swap(compact);
        }
        return *this;
    }

    Matrix& operator=(const Matrix& other) {
        if (this != &other) *this = View(other);
        return *this;
    }

    Matrix& operator=(Matrix&& other) {
        // A view into the block that is about to be freed cannot be taken over.
        if (holds(other.data())) return *this = other;
        Matrix(std::move(other)).swap(*this);
        return *this;
    }

    using View::data;
    using View::elements;
    using View::row;
    using View::unchecked;
    using View::operator();

    [[nodiscard]] bool owns() const { return storage_.owns(); }
    [[nodiscard]] T* data() { return storage_.data(); }

    /// Element (r, c). Outside the matrix it reads as `outOfRangeElement`, and what is written there is discarded.
    [[nodiscard]] T& operator()(int r, int c) {
        if (this->contains(r, c)) [[likely]] {
            return unchecked(r, c);
        }
        outside_ = View::outOfRangeElement;
        return outside_;
    }

    [[nodiscard]] T& unchecked(int r, int c) { return data()[this->offsetOf(r, c)]; }
    [[nodiscard]] T* row(int r) { return data() + this->offsetOf(r, 0); }
    [[nodiscard]] std::span<T> elements() { return {data(), View::elements().size()}; }

    /// Writable views, which stay views when they initialise a variable; for a copy, start from `std::as_const`.
    [[nodiscard]] Vector<T> column(int c) & { return writable(View::column(c)); }
    [[nodiscard]] Vector<T> diagonal() & { return writable(View::diagonal()); }
    [[nodiscard]] Matrix window(int top, int left, int rows, int cols) & {
        const View part = View::window(top, left, rows, cols);
        return Matrix(writable(part.data()), part);
    }

    /// The parts of a temporary are read-only too, so a vector or matrix made from one is a copy and cannot dangle.
    [[nodiscard]] VectorView<T> column(int c) const& { return View::column(c); }
    [[nodiscard]] VectorView<T> diagonal() const& { return View::diagonal(); }
    [[nodiscard]] View window(int top, int left, int rows, int cols) const& {
        return View::window(top, left, rows, cols);
    }

    /// Keeps a matrix of this shape as it is, view or not; replaces any other by a compact, zero-filled one.
    void reshape(int rows, int cols) {
        if (rows != this->rows() || cols != this->cols()) Matrix(rows, cols).swap(*this);
    }

    /// Overwrites the elements at the positions that both matrices have. The two must not overlap in memory.
    void copyFrom(View source) {
        const int rows = std::min(this->rows(), source.rows());
        const int cols = std::min(this->cols(), source.cols());
        for (int r = 0; r < rows; ++r) {
            for (int c = 0; c < cols; ++c) unchecked(r, c) = source.unchecked(r, c);
        }
    }

    void fill(T value) {
        if (isGapless(*this)) {
            std::fill_n(data(), this->count(), value);
            return;
        }
        for (int r = 0; r < this->rows(); ++r) {
            for (int c = 0; c < this->cols(); ++c) unchecked(r, c) = value;
        }
    }

    /// Ones on the diagonal and zeros elsewhere. A view first gets a block of its own and leaves its memory alone.
    void setIdentity() {
        if (!owns()) *this = View(*this);
        fill(T());
        diagonal().fill(T(1));
    }

    /// Exchanges the sizes and the strides; no element moves.
    void transposeInPlace() { setLayout(this->transposed()); }

    void swap(Matrix& other) noexcept {
        std::swap<View>(*this, other);
        storage_.swap(other.storage_);
    }

    friend void swap(Matrix& a, Matrix& b) noexcept { a.swap(b); }

private:
    Matrix(T* borrowed, View layout) : View(layout), storage_(AlignedBuffer<T>::view({borrowed, layout.count()})) {}

    static bool isGapless(View matrix) { return matrix.isCompact() || matrix.transposed().isCompact(); }

    void setLayout(View layout) {
        View::operator=(View(data(), layout.rows(), layout.cols(), layout.rowStride(), layout.colStride()));
    }

    bool holds(const T* element) const {
        const std::less<const T*> before;
        return owns() && !before(element, storage_.data()) && before(element, storage_.data() + storage_.count());
    }

    T* writable(const T* element) { return element == nullptr ? nullptr : data() + (element - data()); }
    Vector<T> writable(VectorView<T> part) {
        return Vector<T>::view(writable(part.data()), part.length(), part.stride());
    }

    AlignedBuffer<T> storage_;
    T outside_{};
};

}  // namespace kelm
