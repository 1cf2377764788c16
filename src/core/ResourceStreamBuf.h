#pragma once

#include <cstddef>
#include <streambuf>
#include <string>
#include <vector>

#include "core/EmbeddedResourceReader.h"
#include "core/linux/FileDescriptor.h"

namespace kelm {

/// The stream buffer through which data files are read by name: the file of that name, or else the embedded resource.
///
/// It only reads forwards: writing and seeking fail, and a read error is the end of the data.
///
///     ResourceStreamBuf buffer;
///     if (!buffer.open(name)) return false;
///     std::istream stream(&buffer);
class ResourceStreamBuf final : public std::streambuf {
public:
    /// The last `putbackSize` bytes read can always be put back; the rest of the buffer is refilled in one piece.
    explicit ResourceStreamBuf(size_t bufferSize = 4096, size_t putbackSize = 64);
    ~ResourceStreamBuf() override { close(); }

    /// Closes what was open. Fails for a null name, and for one that is neither a readable file nor a resource.
    [[nodiscard]] bool open(const char* name);
    [[nodiscard]] bool open(const std::string& name) { return open(name.c_str()); }

    [[nodiscard]] bool isOpen() const { return file_.isOpen() || resource_.isOpen(); }

    /// Also discards the bytes that were not read.
    void close();

protected:
    int_type underflow() override;

private:
    size_t putbackSize_;
    std::vector<char> buffer_;
    FileDescriptor file_;
    EmbeddedResourceReader resource_;
};

}  // namespace kelm
