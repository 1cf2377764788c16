#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <initializer_list>
#include <vector>

namespace kelm {

/// A sequence of plain values that allocates only when it holds more than `InlineCapacity` of them.
template <typename T, size_t InlineCapacity>
class SmallVector {
public:
    using value_type = T;
    using const_iterator = const T*;

    SmallVector() = default;

    SmallVector(std::initializer_list<T> values) {
        resize(values.size());
        std::copy(values.begin(), values.end(), begin());
    }

    [[nodiscard]] size_t size() const { return spilled() ? heap_.size() : inlineSize_; }
    [[nodiscard]] bool empty() const { return size() == 0; }

    [[nodiscard]] T* data() { return spilled() ? heap_.data() : inline_.data(); }
    [[nodiscard]] const T* data() const { return spilled() ? heap_.data() : inline_.data(); }

    [[nodiscard]] T* begin() { return data(); }
    [[nodiscard]] T* end() { return data() + size(); }
    [[nodiscard]] const T* begin() const { return data(); }
    [[nodiscard]] const T* end() const { return data() + size(); }

    T& operator[](size_t i) { return data()[i]; }
    const T& operator[](size_t i) const { return data()[i]; }

    /// New elements are value-initialised.
    void resize(size_t count) {
        if (!spilled() && count <= InlineCapacity) {
            for (size_t i = inlineSize_; i < count; ++i) inline_[i] = T{};
            inlineSize_ = count;
            return;
        }
        if (!spilled()) heap_.assign(inline_.begin(), inline_.begin() + inlineSize_);
        inlineSize_ = 0;
        heap_.resize(count);
    }

    void push_back(T value) {
        resize(size() + 1);
        end()[-1] = value;
    }

private:
    bool spilled() const { return !heap_.empty(); }

    std::array<T, InlineCapacity> inline_{};
    size_t inlineSize_ = 0;
    std::vector<T> heap_;
};

}  // namespace kelm
