#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace kelm {

/// Reads fields of up to 32 bits from bytes that must outlive it, the most significant bit first.
class BitReader {
public:
    explicit BitReader(std::span<const uint8_t> bytes) : bytes_(bytes) {}

    [[nodiscard]] size_t bitsLeft() const { return 8 * bytes_.size() - position_; }

    /// Nothing, with nothing consumed, when fewer than `width` bits are left.
    [[nodiscard]] std::optional<uint32_t> read(int width) {
        if (static_cast<size_t>(width) > bitsLeft()) return std::nullopt;

        const size_t end = position_ + width;
        uint64_t window = 0;
        for (size_t i = position_ / 8; i < (end + 7) / 8; ++i) window = window << 8 | bytes_[i];
        position_ = end;
        const size_t bitsBeyond = (8 - end % 8) % 8;
        return static_cast<uint32_t>(window >> bitsBeyond & ((uint64_t{1} << width) - 1));
    }

private:
    std::span<const uint8_t> bytes_;
    size_t position_ = 0;
};

/// Packs fields of up to 32 bits into bytes, the most significant bit first. The unused bits of the last byte are 0.
class BitWriter {
public:
    [[nodiscard]] std::span<const uint8_t> bytes() const { return bytes_; }
    [[nodiscard]] size_t bitCount() const { return 8 * bytes_.size() - freeBits_; }

    /// Starts again, in the same storage.
    void clear() {
        bytes_.clear();
        freeBits_ = 0;
    }

    /// Appends the low `width` bits of `value`.
    void write(uint32_t value, int width) {
        while (width > 0) {
            if (freeBits_ == 0) {
                bytes_.push_back(0);
                freeBits_ = 8;
            }
            const int taken = std::min(width, freeBits_);
            width -= taken;
            freeBits_ -= taken;
            bytes_.back() |= static_cast<uint8_t>((value >> width & ((1u << taken) - 1)) << freeBits_);
        }
    }

    /// Appends the bits of another writer.
    void write(const BitWriter& other) {
        if (other.bytes_.empty()) return;
        for (const uint8_t byte : other.bytes().first(other.bytes_.size() - 1)) write(byte, 8);
        write(other.bytes_.back() >> other.freeBits_, 8 - other.freeBits_);
    }

private:
    std::vector<uint8_t> bytes_;
    int freeBits_ = 0;
};

}  // namespace kelm
