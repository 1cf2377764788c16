#pragma once

#include <cstdint>
#include <cstring>

/// The compilers' portable 128-bit vector types, which serve NEON and SSE2 from one source. They are for the loops that
/// the compiler will not vectorise unaided.
namespace kelm::simd {

using U8x16 = uint8_t __attribute__((vector_size(16)));
using I8x16 = int8_t __attribute__((vector_size(16)));
using U16x8 = uint16_t __attribute__((vector_size(16)));
using I16x8 = int16_t __attribute__((vector_size(16)));
using U64x2 = uint64_t __attribute__((vector_size(16)));
using F32x4 = float __attribute__((vector_size(16)));

/// Loads a vector from memory that need not be aligned.
template <typename V>
[[nodiscard]] inline V load(const void* source) {
    V vector;
    std::memcpy(&vector, source, sizeof vector);
    return vector;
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

}  // namespace kelm::simd
