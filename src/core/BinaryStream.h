#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iosfwd>
#include <optional>
#include <span>
#include <type_traits>
#include <vector>

namespace kelm {

static_assert(std::endian::native == std::endian::little, "stored forms are copied in the machine's byte order");

/// What a stored form is made of: little-endian numbers, one after another, without padding.
template <typename T>
concept StoredNumber = std::is_arithmetic_v<T> && !std::is_same_v<std::remove_cv_t<T>, bool>;

/// The number stored at `bytes`, which need not be aligned.
template <StoredNumber T>
[[nodiscard]] T loadLittleEndian(const uint8_t* bytes) {
    T value;
    std::memcpy(&value, bytes, sizeof value);
    return value;
}

/// Stores a number at `bytes`, which need not be aligned.
template <StoredNumber T>
void storeLittleEndian(uint8_t* bytes, std::type_identity_t<T> value) {
    std::memcpy(bytes, &value, sizeof value);
}

/// Reads a stored form field by field from a stream that is not trusted.
///
/// Failure is sticky and lives in the stream: after a short read every further read gives zeros, so a run of fields
/// needs one test of `ok()` before its values are used.
class BinaryReader {
public:
    explicit BinaryReader(std::istream& stream) : stream_(stream) {}

    [[nodiscard]] bool ok() const;

    /// Fails the stream, for a field whose value makes no sense.
    void fail();

    template <StoredNumber T>
    [[nodiscard]] T read() {
        T value;
        readBytes(&value, sizeof value);
        return value;
    }

    /// Fills `values`; with zeros when the stream does not hold them all.
    template <StoredNumber T, size_t Extent>
    bool readArray(std::span<T, Extent> values) {
        return readBytes(values.data(), values.size_bytes());
    }

    /// Reads `count` numbers, or none when the stream does not hold them all. Memory is taken as the data arrives, so
    /// a false count cannot allocate much more than the stream's size; a count of more than one piece that a stream
    /// which knows its length cannot hold fails before anything is allocated. (Asking every short array would cost
    /// loaders of many of them a refill of the stream's buffer each.)
    template <StoredNumber T>
    [[nodiscard]] std::vector<T> readVector(uint64_t count) {
        constexpr uint64_t kPiece = 65536;
        if (count > kPiece && count > remaining().value_or(UINT64_MAX) / sizeof(T)) {
            fail();
            return {};
        }
        std::vector<T> values;
        while (values.size() < count) {
            const size_t done = values.size();
            values.resize(done + std::min(kPiece, count - done));
            if (!readArray(std::span(values).subspan(done))) return {};
        }
        return values;
    }

    /// Reads a u32 count and that many numbers.
    template <StoredNumber T>
    [[nodiscard]] std::vector<T> readCounted() {
        return readVector<T>(read<uint32_t>());
    }

    bool skip(uint64_t byteCount);

    /// The bytes between the read position and the end; nothing when the stream has failed or cannot seek.
    [[nodiscard]] std::optional<uint64_t> remaining();

private:
    bool readBytes(void* destination, size_t count);

    std::istream& stream_;
};

/// Writes a stored form field by field. Failure is sticky and lives in the stream.
class BinaryWriter {
public:
    explicit BinaryWriter(std::ostream& stream) : stream_(stream) {}

    [[nodiscard]] bool ok() const;

    /// The field's type is always spelled out, as in `write<uint16_t>(count)`.
    template <StoredNumber T>
    void write(std::type_identity_t<T> value) {
        writeBytes(&value, sizeof value);
    }

    template <StoredNumber T, size_t Extent>
    void writeArray(std::span<T, Extent> values) {
        writeBytes(values.data(), values.size_bytes());
    }

    /// Writes a u32 count and the numbers.
    template <StoredNumber T>
    void writeCounted(const std::vector<T>& values) {
        write<uint32_t>(static_cast<uint32_t>(values.size()));
        writeArray(std::span(values));
    }

private:
    void writeBytes(const void* source, size_t count);

    std::ostream& stream_;
};

}  // namespace kelm
