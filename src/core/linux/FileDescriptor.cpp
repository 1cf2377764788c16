/*
 * Wraps the POSIX file calls around a handle that is -1 while closed. Opening, reading, writing
 * and resizing repeat a call that a signal interrupted, and reading and writing also loop over
 * partial transfers. A closed object passes -1 on to the system, which refuses it.
 */
#include "core/linux/FileDescriptor.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace kelm {
namespace {

int openFlags(FileDescriptor::Access access) {
    if (access == FileDescriptor::Access::Read) return O_RDONLY;
    // With O_EXCL the check for an existing file and its creation are one step, so two processes
    // cannot both create it.
    return access == FileDescriptor::Access::ReadWrite ? O_RDWR : O_RDWR | O_CREAT | O_EXCL;
}

/// Repeats a system call for as long as signals interrupt it.
template <typename Call>
auto uninterrupted(Call call) {
    auto result = call();
    while (result < 0 && errno == EINTR) result = call();
    return result;
}

}  // namespace

FileDescriptor::FileDescriptor(const char* path, Access access) {
    constexpr mode_t kPermissions = 0666;  // Narrowed by the process's umask.
    // The system looks at the permissions only when O_CREAT is set. O_CLOEXEC keeps the handle
    // from programs that this process starts.
    handle_ = uninterrupted([&] { return ::open(path, openFlags(access) | O_CLOEXEC, kPermissions); });
}

FileDescriptor& FileDescriptor::operator=(FileDescriptor&& other) noexcept {
    if (this != &other) {
        // Without the test above, a self-assignment would close the file here.
        close();
        handle_ = std::exchange(other.handle_, kClosed);
    }
    return *this;
}

void FileDescriptor::close() {
    // Not repeated on EINTR: Linux has released the number by then, and another thread may already
    // have it.
    if (isOpen()) ::close(std::exchange(handle_, kClosed));
}

std::optional<size_t> FileDescriptor::read(std::span<char> destination) {
    size_t done = 0;
    while (done < destination.size()) {
        const std::span rest = destination.subspan(done);
        const ssize_t count = uninterrupted([&] { return ::read(handle_, rest.data(), rest.size()); });
        if (count < 0) return std::nullopt;
        // Zero means the end of the file; without this the loop would not end.
        if (count == 0) break;
        done += count;
    }
    return done;
}

bool FileDescriptor::writeAt(uint64_t offset, std::span<const std::byte> bytes) {
    while (!bytes.empty()) {
        const ssize_t count =
            uninterrupted([&] { return ::pwrite(handle_, bytes.data(), bytes.size(), static_cast<off_t>(offset)); });
        // A failure may come after some of the bytes have been written.
        if (count <= 0) return false;
        bytes = bytes.subspan(count);
        offset += count;
    }
    return true;
}

std::optional<uint64_t> FileDescriptor::size() const {
    struct stat status {};
    if (::fstat(handle_, &status) != 0) return std::nullopt;
    return status.st_size;
}

bool FileDescriptor::resize(uint64_t size) {
    return uninterrupted([&] { return ::ftruncate(handle_, static_cast<off_t>(size)); }) == 0;
}

}  // namespace kelm
