#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/PageUsageTracker.h"
#include "core/linux/FileDescriptor.h"
#include "core/linux/FileMapping.h"

namespace kelm {

/// A byte range of a file in memory, with a budget for the pages that it keeps there.
///
/// Offsets count from `data()`, pages from the one that `data()` lies in, and a length of 0 means "to the end". Range
/// operations fail for a range that leaves the region, and all fail while it is unmapped. Paging out never loses what
/// was written, so a copy-on-write region keeps its pages. For one thread at a time.
class MappedMemoryRegion {
public:
    /// Maps `length` bytes from `offset`, at `wishedAddress` when one is given. The region logs why and stays unmapped
    /// when the file cannot be opened for writing (in any mode), does not hold the range, or the address is not to be
    /// had. `budget` is in bytes and counts only the pages that are touched.
    MappedMemoryRegion(const std::string& path, size_t budget, MappingMode mode, uint64_t offset = 0, size_t length = 0,
                       void* wishedAddress = nullptr);

    /// Waits until what was written has reached the file.
    ~MappedMemoryRegion();

    MappedMemoryRegion(const MappedMemoryRegion&) = delete;
    MappedMemoryRegion& operator=(const MappedMemoryRegion&) = delete;

    /// Null when unmapped.
    [[nodiscard]] uint8_t* data() const { return mapping_.bytes().data() + pageOffset_; }
    [[nodiscard]] size_t size() const { return mapping_.bytes().size() - pageOffset_; }

    [[nodiscard]] static size_t pageSize();

    /// The page that a byte lies in; 0 when unmapped.
    [[nodiscard]] size_t pageIndex(size_t offset) const;

    /// Starts writing the range's pages to the file.
    [[nodiscard]] bool sync(size_t offset, size_t length);

    /// Lets the system drop the range's pages from memory.
    [[nodiscard]] bool range_page_out(size_t offset, size_t length);

    /// Lets the system drop one page; a page outside the region is ignored.
    void page_out(size_t page);

    /// Notes the use of the range's pages, and pages out the least recently used when they exceed the budget.
    bool touch(size_t offset, size_t length);
    bool touchPage(size_t page);

private:
    struct PageRange {
        size_t first = 0;
        size_t count = 0;
    };

    [[nodiscard]] size_t pageCount() const;
    [[nodiscard]] std::optional<PageRange> pagesOf(size_t offset, size_t length) const;
    [[nodiscard]] std::span<uint8_t> bytesOf(PageRange pages) const;
    bool discard(PageRange pages);

    MappingMode mode_;
    FileMapping mapping_;
    size_t pageOffset_ = 0;  // Where the data starts in the first page.
    PageUsageTracker tracker_;
};

/// The first bytes of a heap file, in the machine's byte order. The allocations follow at once.
struct MappedHeapHeader {
    uint64_t blockSize;
    uint64_t blockCount;
    uint64_t bytesFree;
    uint64_t nextFree;  ///< The address of the first free byte while the file is mapped.
};

/// A heap in a file that grows by blocks of 256 pages and never frees.
///
/// The file is always mapped at `kBaseAddress`, so that pointers stored in it are valid the next time too; hence only
/// one manager of a process is mapped at a time. For one thread at a time.
class MappedMemoryManagerImpl {
public:
    static constexpr uintptr_t kBaseAddress = 0x4000000;
    static constexpr size_t kPagesPerBlock = 256;

    /// Opens the heap, or creates it when there is no such file. What is written to a private heap never reaches the
    /// file. The manager logs and stays unmapped when the file is not a sound heap or its addresses are taken.
    MappedMemoryManagerImpl(const std::string& fileName, bool isPrivate);
    ~MappedMemoryManagerImpl();

    MappedMemoryManagerImpl(const MappedMemoryManagerImpl&) = delete;
    MappedMemoryManagerImpl& operator=(const MappedMemoryManagerImpl&) = delete;

    /// Where the first allocation lies; null when unmapped.
    [[nodiscard]] uint8_t* data() const;

    /// The next `size` bytes, with no regard for alignment or block boundaries. Null when the heap cannot grow enough,
    /// and then heap and file are left as they were.
    [[nodiscard]] uint8_t* allocate(size_t size);

    /// Grows the heap by a block, or fails and leaves heap and file as they were.
    [[nodiscard]] bool mapNewBlock();

private:
    [[nodiscard]] bool mapNewBlocks(uint64_t count);
    [[nodiscard]] bool isMapped() const { return !mappings_.empty(); }
    [[nodiscard]] MappedHeapHeader& header() const;

    MappingMode mode_;
    FileDescriptor file_;
    std::vector<FileMapping> mappings_;  // The blocks found in the file, then each run of blocks that was added.
};

}  // namespace kelm
