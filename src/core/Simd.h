#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

/// The compilers' portable 128-bit vector types, which serve NEON and SSE2 from one source. They are for the loops that
/// the compiler will not vectorise unaided.
namespace kelm::simd {

using U8x16 = uint8_t __attribute__((vector_size(16)));
using I8x16 = int8_t __attribute__((vector_size(16)));
using U16x8 = uint16_t __attribute__((vector_size(16)));
using I16x8 = int16_t __attribute__((vector_size(16)));
using U32x4 = uint32_t __attribute__((vector_size(16)));
using U64x2 = uint64_t __attribute__((vector_size(16)));
using F32x4 = float __attribute__((vector_size(16)));

/// Loads a vector from memory that need not be aligned.
template <typename V>
[[nodiscard]] inline V load(const void* source) {
    V vector;
    std::memcpy(&vector, source, sizeof vector);
    return vector;
}

/// Loads eight bytes, each into a 16-bit lane.
[[nodiscard]] inline I16x8 loadWidened(const uint8_t* source) {
    static_assert(std::endian::native == std::endian::little);
    const auto bytes = std::bit_cast<U8x16>(U64x2{load<uint64_t>(source), 0});
    return std::bit_cast<I16x8>(
        __builtin_shufflevector(bytes, U8x16{}, 0, 16, 1, 17, 2, 18, 3, 19, 4, 20, 5, 21, 6, 22, 7, 23));
}

/// Stores a vector to memory that need not be aligned.
template <typename V>
inline void store(void* destination, V vector) {
    std::memcpy(destination, &vector, sizeof vector);
}

/// Every second one of the 32 bytes of `a` and `b`, from byte `First`, which is 0 or 1.
template <int First>
[[nodiscard]] inline U8x16 alternateBytes(U8x16 a, U8x16 b) {
    if constexpr (First == 0) {
        return __builtin_shufflevector(a, b, 0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24, 26, 28, 30);
    } else {
        return __builtin_shufflevector(a, b, 1, 3, 5, 7, 9, 11, 13, 15, 17, 19, 21, 23, 25, 27, 29, 31);
    }
}

/// The lesser and the greater value in each lane.
template <typename V>
[[nodiscard]] inline V min(V a, V b) {
    return a < b ? a : b;
}
template <typename V>
[[nodiscard]] inline V max(V a, V b) {
    return a > b ? a : b;
}

/// Sixteen bits, of which bit i says whether lane i of a comparison of bytes is true.
[[nodiscard]] inline uint32_t laneBits(I8x16 comparison) {
#if defined(__SSE2__)
    using Chars = char __attribute__((vector_size(16)));
    return static_cast<uint32_t>(__builtin_ia32_pmovmskb128(std::bit_cast<Chars>(comparison)));
#else
    // Each byte keeps the bit of its own position, and the multiplication adds the eight up in the top byte.
    const U64x2 bits = std::bit_cast<U64x2>(comparison) & 0x8040201008040201u;
    const auto gather = [](uint64_t bytes) { return static_cast<uint32_t>((bytes * 0x0101010101010101u) >> 56); };
    return gather(bits[0]) | gather(bits[1]) << 8;
#endif
}

/// Sixteen bits, of which bit i says whether `pixels[i]` differs from the byte before it.
[[nodiscard]] inline uint32_t changeBits(const uint8_t* pixels) {
    return laneBits(load<U8x16>(pixels) == load<U8x16>(pixels - 1)) ^ 0xffffu;
}

}  // namespace kelm::simd
