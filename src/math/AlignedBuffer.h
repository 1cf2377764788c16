#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <span>
#include <utility>

#include "core/Memory.h"

namespace kelm {

/// The storage of a vector or matrix: a 64-byte aligned block of its own, or someone else's elements on loan.
///
/// A copy always owns its block; a move hands over the block or the loan and leaves the source empty. Running out of
/// memory ends as it does for a standard container.
template <typename T>
class AlignedBuffer {
public:
    AlignedBuffer() = default;

    /// Owns `count` value-initialised elements.
    explicit AlignedBuffer(size_t count) { assign(count, nullptr); }

    /// Borrows `elements`, which must outlive the buffer.
    [[nodiscard]] static AlignedBuffer view(std::span<T> elements) {
        AlignedBuffer buffer;
        buffer.data_ = elements.data();
        buffer.count_ = elements.size();
        return buffer;
    }

    AlignedBuffer(const AlignedBuffer& other) { assign(other.count_, other.data_); }
    AlignedBuffer(AlignedBuffer&& other) noexcept { swap(other); }

    AlignedBuffer& operator=(const AlignedBuffer& other) {
        if (this != &other) assign(other.count_, other.data_);
        return *this;
    }

    AlignedBuffer& operator=(AlignedBuffer&& other) noexcept {
        AlignedBuffer(std::move(other)).swap(*this);
        return *this;
    }

    [[nodiscard]] T* data() { return data_; }
    [[nodiscard]] const T* data() const { return data_; }
    [[nodiscard]] size_t count() const { return count_; }
    [[nodiscard]] bool owns() const { return block_ != nullptr; }

    /// Makes the first `count` elements a copy of `source`, or value-initialised when that is null. An owned block that
    /// is large enough is kept with its count, borrowed elements are never written, and a count of 0 frees the storage.
    /// `source` may point into this buffer.
    void assign(size_t count, const T* source) {
        if (count == 0) {
            freeStorage();
        } else if (owns() && count <= count_) {
            initialise(count, source);
        } else {
            AlignedBuffer fresh = uninitialised(count);
            fresh.initialise(count, source);
            swap(fresh);
        }
    }

    /// Frees an owned block, or ends the loan, and leaves the buffer empty.
    void freeStorage() {
        block_.reset();
        data_ = nullptr;
        count_ = 0;
    }

    void swap(AlignedBuffer& other) noexcept {
        std::swap(data_, other.data_);
        std::swap(count_, other.count_);
        block_.swap(other.block_);
    }

private:
    static AlignedBuffer uninitialised(size_t count) {
        AlignedBuffer buffer;
        if (count <= PTRDIFF_MAX / sizeof(T)) buffer.block_ = makeAlignedArray<T>(count);
        if (!buffer.owns()) throw std::bad_alloc();
        buffer.data_ = buffer.block_.get();
        buffer.count_ = count;
        return buffer;
    }

    void initialise(size_t count, const T* source) {
        if (source != nullptr) {
            std::memmove(data_, source, count * sizeof(T));
        } else {
            std::uninitialized_value_construct_n(data_, count);
        }
    }

    T* data_ = nullptr;
    size_t count_ = 0;
    AlignedArray<T> block_;
};

}  // namespace kelm
