#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <span>
#include <string>

#include "core/BinaryStream.h"

namespace kelm::fuzz {

/// Deals out a fuzzer's bytes from the front. It never fails: past the end come zeros and empty spans.
class FuzzInput {
public:
    FuzzInput(const uint8_t* data, size_t size) : bytes_(data, size) {}

    [[nodiscard]] bool empty() const { return bytes_.empty(); }

    /// The next `count` bytes, or as many as are left.
    std::span<const uint8_t> bytes(size_t count) {
        const auto taken = bytes_.first(std::min(count, bytes_.size()));
        bytes_ = bytes_.subspan(taken.size());
        return taken;
    }

    std::span<const uint8_t> rest() { return bytes(bytes_.size()); }

    std::string restAsText() {
        const auto taken = rest();
        return {taken.begin(), taken.end()};
    }

    /// Any value of `T`, little-endian.
    template <StoredNumber T>
    T number() {
        uint8_t stored[sizeof(T)] = {};
        const auto taken = bytes(sizeof stored);
        std::copy(taken.begin(), taken.end(), stored);
        return loadLittleEndian<T>(stored);
    }

    bool flag() { return (number<uint8_t>() & 1) != 0; }

    /// A value from `low` to `high`, both included: `low` plus the fewest bytes (1, 2 or 4) that cover the range,
    /// modulo its size.
    int between(int low, int high) {
        const auto count = static_cast<uint64_t>(int64_t{high} - low + 1);
        const uint32_t drawn = count <= 0x100     ? number<uint8_t>()
                               : count <= 0x10000 ? number<uint16_t>()
                                                  : number<uint32_t>();
        return static_cast<int>(low + static_cast<int64_t>(drawn % count));
    }

    /// One element of an array or a container.
    template <typename Choices>
    const auto& oneOf(const Choices& choices) {
        return std::data(choices)[between(0, static_cast<int>(std::size(choices)) - 1)];
    }

private:
    std::span<const uint8_t> bytes_;
};

/// Reports a broken `property` as a crash, so that the fuzzer keeps the input.
inline void require(bool holds, const char* property) {
    if (holds) return;
    std::fprintf(stderr, "This does not hold: %s\n", property);
    std::abort();
}

/// Reads every element, so that the sanitizer sees a span that reaches beyond its memory.
template <typename T, size_t Extent>
void touch(std::span<T, Extent> values) {
    [[maybe_unused]] volatile std::byte sink;
    for (const std::byte byte : std::as_bytes(values)) sink = byte;
}

}  // namespace kelm::fuzz
