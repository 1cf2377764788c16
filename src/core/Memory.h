#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <span>
#include <type_traits>

namespace kelm {

/// The alignment of large buffers: a cache line, and enough for any vector load.
inline constexpr size_t kBufferAlignment = 64;

namespace core {

/// Allocates `size` uninitialised bytes at a multiple of `alignment`, a power of two. Null when memory is exhausted.
[[nodiscard]] void* alignedAlloc(size_t size, size_t alignment = kBufferAlignment);

/// Releases memory from `alignedAlloc`, as plain `free` would. Null is allowed.
void alignedFree(void* memory);

/// Fills `destination` with copies of the little-endian `pattern`, the last of which may be cut short, and returns it.
std::span<uint8_t> fillPattern16(std::span<uint8_t> destination, uint16_t pattern);
std::span<uint8_t> fillPattern32(std::span<uint8_t> destination, uint32_t pattern);
std::span<uint8_t> fillPattern64(std::span<uint8_t> destination, uint64_t pattern);

}  // namespace core

struct AlignedDeleter {
    void operator()(void* memory) const { core::alignedFree(memory); }
};

/// The sole owner of an array from `core::alignedAlloc`.
template <typename T>
using AlignedArray = std::unique_ptr<T[], AlignedDeleter>;

/// Room for `count` uninitialised elements at `kBufferAlignment`. Empty when memory is exhausted.
template <typename T>
[[nodiscard]] AlignedArray<T> makeAlignedArray(size_t count) {
    static_assert(std::is_trivially_copyable_v<T>, "the elements are neither constructed nor destroyed");
    if (count > std::numeric_limits<size_t>::max() / sizeof(T)) return nullptr;
    return AlignedArray<T>(static_cast<T*>(core::alignedAlloc(count * sizeof(T))));
}

}  // namespace kelm
