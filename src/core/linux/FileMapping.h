#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>

#include "core/linux/FileDescriptor.h"

namespace kelm {

enum class MappingMode : uint32_t {
    ReadWrite = 0,  ///< What is written reaches the file.
    ReadOnly = 1,
    CopyOnWrite = 2,  ///< What is written stays in this process and ends with the mapping.
};

/// Owns a range of a file that is mapped into memory. The file need not stay open.
class FileMapping {
public:
    FileMapping() = default;

    /// Maps `size` bytes from `offset`, a multiple of the page size; stays unmapped on failure. No other mapping is
    /// replaced to grant `wishedAddress`, so the range may land elsewhere.
    FileMapping(const FileDescriptor& file, uint64_t offset, size_t size, MappingMode mode, void* wishedAddress);
    ~FileMapping();

    FileMapping(FileMapping&& other) noexcept : bytes_(std::exchange(other.bytes_, {})) {}
    FileMapping& operator=(FileMapping other) noexcept {
        std::swap(bytes_, other.bytes_);
        return *this;
    }

    [[nodiscard]] bool isMapped() const { return !bytes_.empty(); }
    [[nodiscard]] std::span<uint8_t> bytes() const { return bytes_; }

private:
    std::span<uint8_t> bytes_;
};

}  // namespace kelm
