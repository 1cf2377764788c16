#include "core/Memory.h"

#include <algorithm>
#include <cstdlib>

namespace kelm::core {
namespace {

template <typename Pattern>
std::span<uint8_t> fillPattern(std::span<uint8_t> destination, Pattern pattern) {
    for (size_t i = 0; i < destination.size(); ++i) {
        destination[i] = static_cast<uint8_t>(pattern >> (8 * (i % sizeof pattern)));
    }
    return destination;
}

}  // namespace

void* alignedAlloc(size_t size, size_t alignment) {
    void* memory = nullptr;
    return posix_memalign(&memory, std::max(alignment, sizeof(void*)), size) == 0 ? memory : nullptr;
}

void alignedFree(void* memory) {
    std::free(memory);
}

std::span<uint8_t> fillPattern16(std::span<uint8_t> destination, uint16_t pattern) {
    return fillPattern(destination, pattern);
}

std::span<uint8_t> fillPattern32(std::span<uint8_t> destination, uint32_t pattern) {
    return fillPattern(destination, pattern);
}

std::span<uint8_t> fillPattern64(std::span<uint8_t> destination, uint64_t pattern) {
    return fillPattern(destination, pattern);
}

}  // namespace kelm::core
