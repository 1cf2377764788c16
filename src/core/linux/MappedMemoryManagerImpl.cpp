/*
 * Gives access to files through memory in two ways. A region translates byte offsets into whole
 * pages for syncing, paging out and touching, and drops the pages that its usage tracker evicts.
 * The heap manager hands out consecutive bytes and keeps its counters in a header inside the
 * mapped file itself, adding blocks when the free bytes run out. Both check the file's size before
 * mapping and drop a mapping that did not land at the address they need.
 */
#include "core/linux/MappedMemoryManagerImpl.h"

#include <sys/mman.h>
#include <unistd.h>

#include <array>
#include <bit>
#include <cerrno>
#include <cstdio>
#include <limits>
#include <utility>

#include "core/FileUtils.h"
#include "core/Log.h"

namespace kelm {
namespace {

constexpr char kOpenFailed[] = "Faled file open %s";
constexpr char kMappingFailed[] = "mmap failed at adress %p";
constexpr char kPageOutFailed[] = "MappedMemoryRegion::page_out error = %d";

constexpr uintptr_t kHeapBase = MappedMemoryManagerImpl::kBaseAddress;
constexpr size_t kHeaderSize = sizeof(MappedHeapHeader);
static_assert(kHeaderSize == 32);

uint8_t* pointerTo(uintptr_t address) {
    return reinterpret_cast<uint8_t*>(address);  // NOLINT(performance-no-int-to-ptr)
}

size_t pagesToHold(size_t byteCount) {
    const size_t pageSize = MappedMemoryRegion::pageSize();
    // Rounds up without adding to the count first, which could overflow. With pages of 4096 bytes,
    // 4096 bytes take one page and 4097 take two.
    return byteCount / pageSize + (byteCount % pageSize != 0 ? 1 : 0);
}

/// The length of a range, with 0 standing for all the rest; nothing when the range passes the end.
std::optional<uint64_t> lengthWithin(uint64_t size, uint64_t offset, uint64_t length) {
    // The offset is tested first so that the subtraction cannot wrap. For size 100 and offset 40,
    // length 60 passes, 61 fails and 0 yields 60; offset 100 with length 0 yields an empty range.
    if (offset > size || length > size - offset) return std::nullopt;
    return length != 0 ? length : size - offset;
}

bool flush(std::span<uint8_t> bytes, int manner) {
    return ::msync(bytes.data(), bytes.size(), manner) == 0;
}

uint64_t heapBlockSize() {
    // With pages of 4096 bytes this is 1048576. The value is stored in the header, so a heap made
    // under another page size is not accepted.
    return MappedMemoryRegion::pageSize() * MappedMemoryManagerImpl::kPagesPerBlock;
}

/// The header is written to the file, not through the mapping, so that a private heap leaves a sound file too.
bool createHeapFile(const std::string& fileName) {
    FileDescriptor file(fileName.c_str(), FileDescriptor::Access::CreateNew);
    if (!file.isOpen()) return false;

    // With pages of 4096 bytes, bytesFree starts at 1048544 and nextFree at 0x4000020, just behind
    // the 32 bytes of the header.
    const MappedHeapHeader header = {.blockSize = heapBlockSize(),
                                     .blockCount = 1,
                                     .bytesFree = heapBlockSize() - kHeaderSize,
                                     .nextFree = kHeapBase + kHeaderSize};
    if (file.resize(header.blockSize) && file.writeAt(0, std::as_bytes(std::span(&header, 1)))) return true;

    // Left lying, the unfinished file would be refused ever after.
    std::remove(fileName.c_str());
    return false;
}

bool isSound(const MappedHeapHeader& header, uint64_t fileSize) {
    if (header.blockSize != heapBlockSize()) return false;
    // Dividing the file size keeps a huge stored count from overflowing the product below. It also
    // ensures that the file holds all the blocks, since touching a mapped page past its end raises
    // a signal.
    if (header.blockCount == 0 || header.blockCount > fileSize / header.blockSize) return false;

    const uint64_t heapSize = header.blockCount * header.blockSize;
    // The two counters must agree: nextFree lies as far behind the base as there are bytes in use,
    // and the header always counts as used.
    return header.bytesFree <= heapSize - kHeaderSize && header.nextFree == kHeapBase + heapSize - header.bytesFree;
}

/// Maps blocks of a heap file, asking for their place in the heap.
FileMapping mapBlocks(const FileDescriptor& file, uint64_t first, uint64_t count, MappingMode mode) {
    const uint64_t offset = first * heapBlockSize();
    return {file, offset, count * heapBlockSize(), mode, pointerTo(kHeapBase + offset)};
}

/// Maps all blocks of a file that was just opened, provided that it is a sound heap.
FileMapping mapStoredBlocks(FileDescriptor& file, MappingMode mode) {
    std::array<char, kHeaderSize> bytes{};
    // An optional without a value also compares unequal, so this covers a failed read as well as a
    // file shorter than the header.
    if (file.read(bytes) != kHeaderSize) return {};

    const auto header = std::bit_cast<MappedHeapHeader>(bytes);
    // An unknown size becomes 0, which cannot hold even one block and is therefore refused.
    return isSound(header, file.size().value_or(0)) ? mapBlocks(file, 0, header.blockCount, mode) : FileMapping();
}

/// What the system answered when it was asked for the mapping.
void* addressObtained(const FileMapping& mapping) {
    return mapping.isMapped() ? mapping.bytes().data() : MAP_FAILED;
}

}  // namespace

MappedMemoryRegion::MappedMemoryRegion(const std::string& path, size_t budget, MappingMode mode, uint64_t offset,
                                       size_t length, void* wishedAddress)
    : mode_(mode), tracker_(pagesToHold(budget)) {
    const FileDescriptor file(path.c_str(), FileDescriptor::Access::ReadWrite);
    if (!file.isOpen()) {
        KELM_LOG(Info, Core, kOpenFailed, path.c_str());
        return;
    }

    // Mappings start at page boundaries, so this one begins at the page that holds the offset.
    // With pages of 4096 bytes, offset 5000 gives a pageOffset of 904 and a mapping from 4096. The
    // wished address moves back by the same 904, so that the data itself lands on it.
    const size_t pageOffset = offset % pageSize();
    const bool wished = wishedAddress != nullptr;
    void* wishedBase = wished ? pointerTo(reinterpret_cast<uintptr_t>(wishedAddress) - pageOffset) : nullptr;

    // The system would map a range past the file's end, and raise a signal when it is read.
    FileMapping mapping;
    if (const auto dataSize = lengthWithin(file.size().value_or(0), offset, length)) {
        mapping = FileMapping(file, offset - pageOffset, pageOffset + *dataSize, mode, wishedBase);
    }
    // The address is only a hint to the system. A mapping that landed elsewhere is undone when the
    // local object goes out of scope.
    if (!mapping.isMapped() || (wished && addressObtained(mapping) != wishedBase)) {
        KELM_LOG(Info, Core, kMappingFailed, wishedBase);
        return;
    }

    KELM_LOG(Info, Core, "mmap at adress %p", addressObtained(mapping));
    mapping_ = std::move(mapping);
    pageOffset_ = pageOffset;
}

MappedMemoryRegion::~MappedMemoryRegion() {
    if (!mapping_.isMapped()) return;
    // The range is still mapped here; the member mapping_ unmaps it only after this destructor's
    // body.
    flush(mapping_.bytes(), MS_SYNC);
    discard({.first = 0, .count = pageCount()});
}

size_t MappedMemoryRegion::pageSize() {
    return static_cast<size_t>(::sysconf(_SC_PAGESIZE));
}

size_t MappedMemoryRegion::pageIndex(size_t offset) const {
    // Pages count from the start of the mapping, not of the data. With a pageOffset of 904 and
    // pages of 4096 bytes, offset 3191 is in page 0 and 3192 in page 1.
    return mapping_.isMapped() ? (offset + pageOffset_) / pageSize() : 0;
}

bool MappedMemoryRegion::sync(size_t offset, size_t length) {
    const std::optional<PageRange> pages = pagesOf(offset, length);
    return pages && (pages->count == 0 || flush(bytesOf(*pages), MS_ASYNC));
}

bool MappedMemoryRegion::range_page_out(size_t offset, size_t length) {
    const std::optional<PageRange> pages = pagesOf(offset, length);
    if (!pages) return false;
    if (discard(*pages)) return true;
    KELM_LOG(Info, Core, kPageOutFailed, errno);
    return false;
}

void MappedMemoryRegion::page_out(size_t page) {
    if (page < pageCount() && !discard({.first = page, .count = 1})) KELM_LOG(Info, Core, kPageOutFailed, errno);
}

bool MappedMemoryRegion::touch(size_t offset, size_t length) {
    const std::optional<PageRange> pages = pagesOf(offset, length);
    if (!pages) return false;
    for (size_t i = 0; i < pages->count; ++i) touchPage(pages->first + i);
    return true;
}

bool MappedMemoryRegion::touchPage(size_t page) {
    if (page >= pageCount()) return false;
    // A page that cannot be dropped is only logged; the touch still counts as done.
    for (const size_t evicted : tracker_.touch(page)) page_out(evicted);
    return true;
}

size_t MappedMemoryRegion::pageCount() const {
    return pagesToHold(mapping_.bytes().size());
}

std::optional<MappedMemoryRegion::PageRange> MappedMemoryRegion::pagesOf(size_t offset, size_t length) const {
    const std::optional<uint64_t> byteCount = lengthWithin(size(), offset, length);
    // An unmapped region has size 0, for which offset 0 and length 0 would pass as an empty range,
    // so the mapping is tested too.
    if (!mapping_.isMapped() || !byteCount) return std::nullopt;
    if (*byteCount == 0) return PageRange();

    const size_t first = pageIndex(offset);
    // Counts up to the last byte, not the end. With a pageOffset of 0 and pages of 4096 bytes,
    // 4096 bytes from offset 0 take one page, while 10 bytes from 4090 take two.
    return PageRange{.first = first, .count = pageIndex(offset + *byteCount - 1) - first + 1};
}

std::span<uint8_t> MappedMemoryRegion::bytesOf(PageRange pages) const {
    // Starts on a page boundary, as msync and madvise require. It may reach past the mapping's
    // last byte, but not past its last page, which the system maps whole.
    return {mapping_.bytes().data() + pages.first * pageSize(), pages.count * pageSize()};
}

bool MappedMemoryRegion::discard(PageRange pages) {
    // Memory holds the only copy of what was written to a copy-on-write page.
    if (mode_ == MappingMode::CopyOnWrite || pages.count == 0) return true;

    const std::span<uint8_t> bytes = bytesOf(pages);
    // For a shared mapping this drops only the process's view of the pages; changes stay in the
    // system's cache of the file, and the next access brings them back.
    return ::madvise(bytes.data(), bytes.size(), MADV_DONTNEED) == 0;
}

MappedMemoryManagerImpl::MappedMemoryManagerImpl(const std::string& fileName, bool isPrivate)
    : mode_(isPrivate ? MappingMode::CopyOnWrite : MappingMode::ReadWrite) {
    if (!core::fileExists(fileName) && !createHeapFile(fileName)) {
        KELM_LOG(Info, Core, kOpenFailed, fileName.c_str());
        return;
    }

    FileDescriptor file(fileName.c_str(), FileDescriptor::Access::ReadWrite);
    FileMapping blocks = mapStoredBlocks(file, mode_);
    // A failed mapping yields MAP_FAILED, which differs from the base, so one comparison catches
    // both failure and a wrong address.
    if (addressObtained(blocks) != pointerTo(kHeapBase)) {
        KELM_LOG(Info, Core, kMappingFailed, addressObtained(blocks));
        return;
    }

    // The file stays open because growing the heap has to resize it and map more of it.
    file_ = std::move(file);
    mappings_.push_back(std::move(blocks));
}

MappedMemoryManagerImpl::~MappedMemoryManagerImpl() {
    for (const FileMapping& mapping : mappings_) flush(mapping.bytes(), MS_ASYNC);
}

uint8_t* MappedMemoryManagerImpl::data() const {
    return isMapped() ? pointerTo(kHeapBase + kHeaderSize) : nullptr;
}

uint8_t* MappedMemoryManagerImpl::allocate(size_t size) {
    if (!isMapped()) return nullptr;

    // The blocks that a request needs are added at once, so that one that cannot be met leaves no trace in the file.
    MappedHeapHeader& heap = header();
    if (heap.bytesFree < size) {
        // What is left of the last block is used first. With 100 bytes free and blocks of 1048576,
        // a request for 1048677 misses 1048577 and adds two blocks.
        const uint64_t missing = size - heap.bytesFree;
        if (!mapNewBlocks(missing / heap.blockSize + (missing % heap.blockSize != 0 ? 1 : 0))) return nullptr;
    }
    // Both counters move by the same amount, which keeps the relation that isSound checks on the
    // next opening. A size of 0 returns the current nextFree and changes nothing.
    heap.bytesFree -= size;
    return pointerTo(std::exchange(heap.nextFree, heap.nextFree + size));
}

bool MappedMemoryManagerImpl::mapNewBlock() {
    return mapNewBlocks(1);
}

bool MappedMemoryManagerImpl::mapNewBlocks(uint64_t count) {
    const std::optional<uint64_t> fileSize = file_.size();
    if (!isMapped() || !fileSize) return false;

    MappedHeapHeader& heap = header();
    const uint64_t heapSize = heap.blockCount * heap.blockSize;
    // Both limits are tested before anything is multiplied, so neither the end address nor the
    // byte count can wrap.
    const uint64_t largestGrowth = (std::numeric_limits<uintptr_t>::max() - kHeapBase - heapSize) / heap.blockSize;
    if (count > largestGrowth || count > std::numeric_limits<size_t>::max() / heap.blockSize) {
        KELM_LOG_FROM("mapNewBlock", Info, Core, kMappingFailed, MAP_FAILED);
        return false;
    }

    // The file may be long enough already: a private heap grows it without recording that in its header.
    const uint64_t grownSize = heapSize + count * heap.blockSize;
    const bool mustGrow = *fileSize < grownSize;

    FileMapping blocks;
    if (!mustGrow || file_.resize(grownSize)) blocks = mapBlocks(file_, heap.blockCount, count, mode_);
    // New blocks must follow the old ones without a gap, because an allocation may run across the
    // border.
    if (addressObtained(blocks) != pointerTo(kHeapBase + heapSize)) {
        KELM_LOG_FROM("mapNewBlock", Info, Core, kMappingFailed, addressObtained(blocks));
        if (mustGrow) file_.resize(*fileSize);
        return false;
    }

    mappings_.push_back(std::move(blocks));
    // The header changes only once the blocks are mapped. Heap size and bytesFree grow alike, so
    // nextFree stays right as it is.
    heap.bytesFree += count * heap.blockSize;
    heap.blockCount += count;
    return true;
}

MappedHeapHeader& MappedMemoryManagerImpl::header() const {
    // The first mapping starts at the file's first byte, so there must be one. Growing the vector
    // moves the FileMapping objects but not the memory they map, so a reference taken before
    // mapNewBlocks stays valid after it.
    return *reinterpret_cast<MappedHeapHeader*>(mappings_.front().bytes().data());
}

}  // namespace kelm
