/*
 * Maps a range of an open file on construction and unmaps it on destruction, with an empty span
 * standing for no mapping.
 */
#include "core/linux/FileMapping.h"

#include <sys/mman.h>

namespace kelm {

FileMapping::FileMapping(const FileDescriptor& file, uint64_t offset, size_t size, MappingMode mode,
                         void* wishedAddress) {
    if (mode > MappingMode::CopyOnWrite) return;

    const int protection = mode == MappingMode::ReadOnly ? PROT_READ : PROT_READ | PROT_WRITE;
    const int sharing = mode == MappingMode::CopyOnWrite ? MAP_PRIVATE : MAP_SHARED;
    void* address = ::mmap(wishedAddress, size, protection, sharing, file.handle(), static_cast<off_t>(offset));
    // The system refuses a size of 0, so the span is empty exactly when nothing is mapped.
    if (address != MAP_FAILED) bytes_ = {static_cast<uint8_t*>(address), size};
}

FileMapping::~FileMapping() {
    if (isMapped()) ::munmap(bytes_.data(), bytes_.size());
}

}  // namespace kelm
