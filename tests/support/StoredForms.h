#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

namespace kelm::test {

/// Pieces of a stored form that is assembled by hand: `u8s({1, 2}) + u32s({3})`.
inline std::string u8s(std::initializer_list<uint8_t> values) {
    return {values.begin(), values.end()};
}

inline std::string u32s(std::initializer_list<uint32_t> values) {
    std::string bytes;
    for (const uint32_t value : values) {
        for (int shift = 0; shift < 32; shift += 8) bytes.push_back(static_cast<char>(value >> shift));
    }
    return bytes;
}

template <typename Object>
std::string savedForm(const Object& object) {
    std::ostringstream stream;
    object.save(stream);
    EXPECT_TRUE(stream.good());
    return stream.str();
}

/// Loads an object whose `load` reports through the stream, and says whether it took the bytes, all of them.
template <typename Object>
[[nodiscard]] bool loadsFrom(Object& object, const std::string& bytes) {
    std::istringstream stream(bytes);
    object.load(stream);
    return !stream.fail() && stream.peek() == std::istringstream::traits_type::eof();
}

/// Calls `use` with copies of a stored form in which one byte is changed, a few ways for each byte.
template <typename Use>
void forEachDamagedCopy(const std::string& bytes, Use use) {
    for (size_t position = 0; position < bytes.size(); ++position) {
        for (const int flip : {0x01, 0x02, 0x10, 0xFF}) {
            std::string damaged = bytes;
            damaged[position] = static_cast<char>(damaged[position] ^ flip);
            use(damaged);
        }
    }
}

}  // namespace kelm::test
