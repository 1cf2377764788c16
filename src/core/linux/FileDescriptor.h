#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>

namespace kelm {

/// Owns an open file. Every operation on a closed one fails.
class FileDescriptor {
public:
    enum class Access {
        Read,
        ReadWrite,
        CreateNew,  ///< For reading and writing; fails when the file exists.
    };

    FileDescriptor() = default;

    /// Stays closed when the file cannot be opened.
    FileDescriptor(const char* path, Access access);
    ~FileDescriptor() { close(); }

    FileDescriptor(FileDescriptor&& other) noexcept : handle_(std::exchange(other.handle_, kClosed)) {}
    FileDescriptor& operator=(FileDescriptor&& other) noexcept;

    [[nodiscard]] bool isOpen() const { return handle_ != kClosed; }
    [[nodiscard]] int handle() const { return handle_; }
    void close();

    /// Returns the number of bytes read, which is less than was asked for only at the end of the file.
    [[nodiscard]] std::optional<size_t> read(std::span<char> destination);

    /// Writes all of `bytes` at `offset`, leaving the read position alone.
    [[nodiscard]] bool writeAt(uint64_t offset, std::span<const std::byte> bytes);

    [[nodiscard]] std::optional<uint64_t> size() const;

    /// Cuts the file off at `size` bytes or fills it up with zeros.
    bool resize(uint64_t size);

private:
    static constexpr int kClosed = -1;

    int handle_ = kClosed;
};

}  // namespace kelm
