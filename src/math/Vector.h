#pragma once

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <initializer_list>
#include <span>
#include <utility>

#include "math/AlignedBuffer.h"

namespace kelm {

/// A read-only look at `length` elements that lie `stride` apart in someone else's memory. It is to `Vector` what
/// `std::string_view` is to `std::string`: every `Vector` is one, copying it copies no element, and it is the type to
/// take by value for an input.
template <typename T>
class VectorView {
public:
    constexpr VectorView() = default;

    /// A negative length counts as 0.
    constexpr VectorView(const T* data, int length, int stride = 1)
        : data_(data), length_(std::max(length, 0)), stride_(stride) {}

    [[nodiscard]] constexpr const T* data() const { return data_; }
    [[nodiscard]] constexpr int length() const { return length_; }
    [[nodiscard]] constexpr int stride() const { return stride_; }
    [[nodiscard]] constexpr bool empty() const { return length_ == 0; }

    /// Unchecked.
    [[nodiscard]] constexpr const T& operator[](int i) const { return data_[ptrdiff_t{i} * stride_]; }

    /// All elements of a vector of stride 1.
    [[nodiscard]] constexpr std::span<const T> elements() const {
        assert(stride_ == 1);
        return {data_, static_cast<size_t>(length_)};
    }

private:
    const T* data_ = nullptr;
    int length_ = 0;
    int stride_ = 1;
};

/// A dense vector of any trivially copyable type that owns its elements or, made by `view`, writes to someone else's.
///
/// A copy owns compact elements of its own; a move hands over the block or the view and leaves the source empty.
/// **Assignment never changes the length**: it is `copyFrom`, also from a temporary, so assigning to an empty vector
/// copies nothing. To replace a vector by another, use `assign` or `swap`.
template <typename T>
class Vector : public VectorView<T> {
    using View = VectorView<T>;

public:
    Vector() = default;

    /// `length` value-initialised elements; a negative length counts as 0.
    explicit Vector(int length) { resize(length); }

    Vector(std::initializer_list<T> values) : Vector(View(values.begin(), static_cast<int>(values.size()))) {}

    explicit Vector(View source) : Vector(source.length()) { copyFrom(source); }

    /// A vector whose element i is `data[i * stride]`. That memory must outlive it.
    [[nodiscard]] static Vector view(T* data, int length, int stride = 1) {
        Vector vector;
        vector.storage_ = AlignedBuffer<T>::view({data, extent(length, stride)});
        vector.setLayout(length, stride);
        return vector;
    }

    Vector(const Vector& other) : Vector(View(other)) {}
    Vector(Vector&& other) noexcept { swap(other); }

    Vector& operator=(const Vector& other) {
        copyFrom(other);
        return *this;
    }

    using View::data;
    using View::elements;
    using View::operator[];

    [[nodiscard]] T* data() { return storage_.data(); }
    [[nodiscard]] T& operator[](int i) { return data()[ptrdiff_t{i} * this->stride()]; }
    [[nodiscard]] std::span<T> elements() { return {data(), View::elements().size()}; }

    /// The capacity of the storage in elements; for a view, length × stride.
    [[nodiscard]] size_t count() const { return storage_.count(); }
    [[nodiscard]] bool owns() const { return storage_.owns(); }

    /// Copies as many elements as both vectors have and value-initialises the rest of this one. Length, stride and
    /// storage stay, so a view is written through.
    void copyFrom(View source) {
        const int shared = std::min(this->length(), source.length());
        for (int i = 0; i < shared; ++i) (*this)[i] = source[i];
        for (int i = shared; i < this->length(); ++i) (*this)[i] = T();
    }

    /// Becomes an owned, compact copy of `source`, length included.
    void assign(View source) { Vector(source).swap(*this); }

    void fill(T value) {
        for (int i = 0; i < this->length(); ++i) (*this)[i] = value;
    }

    /// Sets the length, a negative one to 0. Within the capacity no element changes, so shrinking and growing again
    /// brings the old ones back. Beyond it the vector gets a value-initialised block of exactly the size needed, which
    /// starts with the elements of an owned block but not with those of a view.
    void resize(int length) {
        const int stride = std::max(this->stride(), 1);
        if (const size_t needed = extent(length, stride); needed > count()) {
            AlignedBuffer<T> grown(needed);
            if (owns()) std::copy_n(data(), count(), grown.data());
            storage_.swap(grown);
        }
        setLayout(length, stride);
    }

    void swap(Vector& other) noexcept {
        std::swap<View>(*this, other);
        storage_.swap(other.storage_);
    }

    friend void swap(Vector& a, Vector& b) noexcept { a.swap(b); }

private:
    static size_t extent(int length, int stride) {
        return static_cast<size_t>(std::max(length, 0)) * static_cast<size_t>(stride);
    }

    void setLayout(int length, int stride) { View::operator=(View(storage_.data(), length, stride)); }

    AlignedBuffer<T> storage_;
};

}  // namespace kelm
