#include "core/BinaryStream.h"

#include <istream>
#include <ostream>

#include "core/Saturate.h"

namespace kelm {

bool BinaryReader::ok() const {
    return !stream_.fail();
}

void BinaryReader::fail() {
    stream_.setstate(std::ios::failbit);
}

bool BinaryReader::skip(uint64_t byteCount) {
    stream_.ignore(saturateCast<std::streamsize>(byteCount));
    if (std::cmp_not_equal(stream_.gcount(), byteCount)) fail();
    return ok();
}

std::optional<uint64_t> BinaryReader::remaining() {
    if (!ok()) return std::nullopt;

    // Asking the buffer leaves the stream's state alone, whatever the answer.
    std::streambuf& buffer = *stream_.rdbuf();
    const std::streamoff position = buffer.pubseekoff(0, std::ios::cur, std::ios::in);
    if (position < 0) return std::nullopt;
    const std::streamoff end = buffer.pubseekoff(0, std::ios::end, std::ios::in);
    buffer.pubseekpos(position, std::ios::in);
    if (end < 0) return std::nullopt;
    return std::max<std::streamoff>(end - position, 0);
}

bool BinaryReader::readBytes(void* destination, size_t count) {
    if (count == 0) return ok();
    if (stream_.read(static_cast<char*>(destination), static_cast<std::streamsize>(count))) return true;
    std::memset(destination, 0, count);
    return false;
}

bool BinaryWriter::ok() const {
    return !stream_.fail();
}

void BinaryWriter::writeBytes(const void* source, size_t count) {
    if (count > 0) stream_.write(static_cast<const char*>(source), static_cast<std::streamsize>(count));
}

}  // namespace kelm
