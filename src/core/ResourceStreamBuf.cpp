#include "core/ResourceStreamBuf.h"

#include <algorithm>
#include <span>

namespace kelm {

ResourceStreamBuf::ResourceStreamBuf(size_t bufferSize, size_t putbackSize)
    : putbackSize_(putbackSize), buffer_(std::max(bufferSize, putbackSize + 1)) {}

bool ResourceStreamBuf::open(const char* name) {
    close();
    if (name == nullptr) return false;

    file_ = FileDescriptor(name, FileDescriptor::Access::Read);
    return file_.isOpen() || resource_.open(name);
}

void ResourceStreamBuf::close() {
    file_.close();
    resource_.close();
    resource_.reset();
    setg(nullptr, nullptr, nullptr);
}

ResourceStreamBuf::int_type ResourceStreamBuf::underflow() {
    if (gptr() < egptr()) return traits_type::to_int_type(*gptr());

    const std::span<char> fresh = std::span(buffer_).subspan(putbackSize_);
    const size_t kept = std::min<size_t>(putbackSize_, gptr() - eback());
    if (kept > 0) traits_type::move(fresh.data() - kept, gptr() - kept, kept);

    const size_t count = (resource_.isOpen() ? resource_.read(fresh) : file_.read(fresh)).value_or(0);

    // The kept bytes have moved, so the get area follows them even when nothing more arrived.
    setg(fresh.data() - kept, fresh.data(), fresh.data() + count);
    return count > 0 ? traits_type::to_int_type(*gptr()) : traits_type::eof();
}

}  // namespace kelm
