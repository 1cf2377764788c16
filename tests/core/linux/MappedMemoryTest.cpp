/*
 * Tests file mappings at three levels: a tracker that picks pages to give up, a region that shows
 * part of a file, and a heap that lives in a file and grows by blocks. The heap is mapped at a
 * fixed address, so pointers stored in it stay usable when it is reopened, and its header records
 * how far it is filled. Canary pages placed next to or in the way of a mapping reveal whether
 * foreign memory was touched or replaced. Failures are recognised by a null `data()` and by the
 * logged message.
 */
#include <sys/mman.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <limits>

#include <gmock/gmock.h>

#include "core/linux/MappedMemoryManagerImpl.h"
#include "support/LogCapture.h"
#include "support/TemporaryDirectory.h"

namespace kelm {
namespace {

using std::filesystem::file_size;
using testing::ElementsAre;
using testing::IsEmpty;
using testing::StartsWith;

const size_t kPage = MappedMemoryRegion::pageSize();
// With pages of 4 KiB a block is 1 MiB.
const size_t kBlock = 256 * kPage;
// The address at which the tests expect the start of the heap's header.
constexpr uintptr_t kBase = 0x4000000;
constexpr size_t kHuge = std::numeric_limits<size_t>::max();

/// Memory that belongs to someone else.
class ForeignPages {
public:
    explicit ForeignPages(size_t count, uintptr_t address = 0) : size_(count * kPage) {
        // The address is just a wish, since MAP_FIXED is not given. Tests that depend on the place
        // check `data()` before they go on.
        data_ = static_cast<uint8_t*>(
            mmap(reinterpret_cast<void*>(address), size_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
        std::fill_n(data_, size_, kCanary);
    }
    ~ForeignPages() { munmap(data_, size_); }

    /// Gives up the first pages and returns their address.
    uint8_t* vacate(size_t count) {
        // This leaves a hole directly in front of the remaining pages, and `intact` from then on
        // looks at those alone.
        munmap(data_, count * kPage);
        size_ -= count * kPage;
        return std::exchange(data_, data_ + count * kPage);
    }

    [[nodiscard]] uint8_t* data() const { return data_; }
    [[nodiscard]] bool intact() const { return std::cmp_equal(std::count(data_, data_ + size_, kCanary), size_); }

private:
    static constexpr uint8_t kCanary = 0xa5;
    size_t size_;
    uint8_t* data_;
};

TEST(PageUsageTracker, GivesUpTheLeastRecentlyUsedPagesDownToSeventyPercent) {
    PageUsageTracker tracker(10);
    // Touching page 2 again makes it recent, so it is missing from the pages given up next.
    for (const size_t page : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 2, 2}) EXPECT_THAT(tracker.touch(page), IsEmpty());
    EXPECT_THAT(tracker.touch(11), ElementsAre(1, 3, 4, 5));
    for (const size_t page : {1, 0, 3}) EXPECT_THAT(tracker.touch(page), IsEmpty());
    // Pages 6 to 10, 2 and 11 were left, which is 70 percent of the limit. Pages 1, 0 and 3 bring
    // them to ten, and page 4 is one too many, so the four oldest go and seven remain.
    EXPECT_THAT(tracker.touch(4), ElementsAre(6, 7, 8, 9));
}

class MappedRegion : public testing::Test {
protected:
    MappedRegion() {
        // 251 does not divide the page size, so the pages differ from each other and a region that
        // starts at the wrong page shows it.
        for (size_t i = 0; i < 4 * kPage; ++i) bytes += static_cast<char>(i % 251);
        path = root.writeFile("data", bytes);
    }

    static std::string contentOf(const MappedMemoryRegion& region) {
        return {region.data(), region.data() + region.size()};
    }

    test::TemporaryDirectory root;
    test::LogCapture log;
    std::string bytes;
    std::string path;
};

TEST_F(MappedRegion, ShowsTheFileFromAnUnalignedOffset) {
    const size_t offset = kPage + 904;
    const MappedMemoryRegion rest(path, 0, MappingMode::ReadOnly, offset);
    EXPECT_EQ(contentOf(rest), bytes.substr(offset));
    // A mapping has to start on a page boundary, so the region begins 904 bytes into its first
    // page. With pages of 4096 bytes, the second one starts at offset 3192 of the region.
    EXPECT_EQ(rest.pageIndex(kPage - 905), 0);
    EXPECT_EQ(rest.pageIndex(kPage - 904), 1);
    EXPECT_THAT(log.infos(), ElementsAre(StartsWith("mmap at adress 0x")));

    EXPECT_EQ(contentOf(MappedMemoryRegion(path, 0, MappingMode::ReadOnly, offset, 10)), bytes.substr(offset, 10));
}

TEST_F(MappedRegion, KeepsWhatWasWrittenThroughPagingOut) {
    const std::string written(bytes.size(), 'w');
    for (const MappingMode mode : {MappingMode::CopyOnWrite, MappingMode::ReadWrite}) {
        {
            // The inner scope unmaps the region before the file is read back.
            MappedMemoryRegion region(path, kPage, mode);
            std::copy(written.begin(), written.end(), region.data());
            EXPECT_TRUE(region.touch(0, 0));
            EXPECT_TRUE(region.range_page_out(0, 0));
            region.page_out(0);
            EXPECT_EQ(contentOf(region), written);
        }
        // Both modes keep the written bytes in memory, but copy-on-write must leave the file
        // alone.
        EXPECT_EQ(root.readFile("data"), mode == MappingMode::ReadWrite ? written : bytes);
    }
}

TEST_F(MappedRegion, LeavesThePageBehindItAlone) {
    ForeignPages neighbour(5);
    // The hole is exactly as large as the file's four pages. The wish lies 100 bytes into it to
    // match the file offset of 100, so the region ends right where the neighbour begins.
    uint8_t* wish = neighbour.vacate(4) + 100;
    MappedMemoryRegion region(path, 0, MappingMode::ReadWrite, 100, 0, wish);
    ASSERT_EQ(region.data(), wish);

    // An offset equal to the size is still accepted, as an empty range at the end.
    for (const size_t offset : {size_t{0}, region.size() - 1, region.size()}) {
        EXPECT_TRUE(region.sync(offset, 0));
        EXPECT_TRUE(region.range_page_out(offset, 0));
        EXPECT_TRUE(region.touch(offset, 0));
    }
    // The second range ends one byte too far. In the third, 2 plus the largest size wraps to 1, so
    // a check of the plain sum would let it through.
    const std::pair<size_t, size_t> outside[] = {{region.size() + 1, 0}, {1, region.size()}, {2, kHuge}};
    for (const auto& [offset, length] : outside) {
        EXPECT_FALSE(region.sync(offset, length));
        EXPECT_FALSE(region.range_page_out(offset, length));
        EXPECT_FALSE(region.touch(offset, length));
    }
    // The region has pages 0 to 3; paging out the one behind them must do nothing.
    region.page_out(4);
    EXPECT_TRUE(region.touchPage(3));
    EXPECT_FALSE(region.touchPage(4));
    EXPECT_TRUE(neighbour.intact());
}

TEST_F(MappedRegion, StaysUnmappedWhenItCannotHaveWhatWasAskedFor) {
    // An unmapped region answers its queries with null, 0 or false, and paging out has no effect.
    const auto expectUnmapped = [&](MappedMemoryRegion region, const std::string& message) {
        EXPECT_EQ(region.data(), nullptr);
        EXPECT_EQ(region.pageIndex(kPage), 0);
        EXPECT_FALSE(region.sync(0, 0) || region.range_page_out(0, 0) || region.touch(0, 0) || region.touchPage(0));
        region.page_out(0);
        EXPECT_THAT(log.infos(), ElementsAre(StartsWith(message)));
        log.clear();
    };
    const std::string failed = "mmap failed at adress ";
    const ForeignPages taken(1);
    expectUnmapped({root.path("missing"), 0, MappingMode::ReadOnly}, "Faled file open " + root.path("missing"));
    expectUnmapped({path, 0, static_cast<MappingMode>(3)}, failed);
    // The next three ask for an offset past the end, a range that ends one byte too far, and a sum
    // that wraps to 1. The last asks for an address where someone else's page already is.
    expectUnmapped({path, 0, MappingMode::ReadOnly, bytes.size() + 1}, failed);
    expectUnmapped({path, 0, MappingMode::ReadOnly, 1, bytes.size()}, failed);
    expectUnmapped({path, 0, MappingMode::ReadOnly, 2, kHuge}, failed);
    expectUnmapped({path, 0, MappingMode::ReadOnly, 0, 1, taken.data()}, failed);
    EXPECT_TRUE(taken.intact());
}

class MappedHeap : public testing::Test {
protected:
    using Header = std::array<uint64_t, 4>;

    Header storedHeader() const {
        Header header{};
        // If the file is shorter than a header, the rest stays zero.
        root.readFile("heap").copy(reinterpret_cast<char*>(header.data()), sizeof header);
        return header;
    }

    void writeHeap(const Header& header, size_t fileSize) const {
        root.writeFile("heap", std::string_view(reinterpret_cast<const char*>(header.data()), sizeof header));
        // Resizing fills a longer file with zeros and cuts a shorter one, even inside the header.
        std::filesystem::resize_file(path, fileSize);
    }

    void expectUnmapped() {
        log.clear();
        MappedMemoryManagerImpl heap(path, false);
        EXPECT_EQ(heap.data(), nullptr);
        EXPECT_EQ(heap.allocate(0), nullptr);
        EXPECT_FALSE(heap.mapNewBlock());
        EXPECT_THAT(log.infos(), ElementsAre(StartsWith("mmap failed at adress 0x")));
    }

    // Block size, number of blocks, free bytes, and the address of the first free byte. The header
    // itself takes the first 32 bytes of block 0.
    const Header newHeader = {kBlock, 1, kBlock - 32, kBase + 32};
    // Must be declared before `path`, which is initialised from it.
    test::TemporaryDirectory root;
    test::LogCapture log;
    std::string path = root.path("heap");
};

TEST_F(MappedHeap, GrowsByABlockWhenItIsFull) {
    MappedMemoryManagerImpl heap(path, false);
    ASSERT_EQ(reinterpret_cast<uintptr_t>(heap.data()), kBase + 32);
    EXPECT_EQ(storedHeader(), newHeader);

    EXPECT_EQ(heap.allocate(3), heap.data());
    // 3 + (kBlock - 35) is just the kBlock - 32 bytes that were free, so the file must not grow
    // yet.
    EXPECT_EQ(heap.allocate(kBlock - 35), heap.data() + 3);
    EXPECT_EQ(file_size(path), kBlock);
    // The next byte comes from the second block, which follows the first without a gap.
    EXPECT_EQ(heap.allocate(1), heap.data() + kBlock - 32);
    EXPECT_EQ(file_size(path), 2 * kBlock);
    EXPECT_EQ(storedHeader(), (Header{kBlock, 2, kBlock - 1, kBase + kBlock + 1}));
}

TEST_F(MappedHeap, KeepsPointersValidFromOneOpeningToTheNext) {
    struct Node {
        const Node* next;
        int value;
    };
    const Node* head = nullptr;
    {
        MappedMemoryManagerImpl heap(path, false);
        ASSERT_NE(heap.data(), nullptr);
        // Each node points to the one before it, in memory that is unmapped at the end of this
        // scope.
        for (int value = 1; value <= 5; ++value) head = new (heap.allocate(kBlock / 2)) Node{head, value};
    }

    MappedMemoryManagerImpl heap(path, false);
    ASSERT_NE(heap.data(), nullptr);
    std::vector<int> values;
    for (const Node* node = head; node != nullptr; node = node->next) values.push_back(node->value);
    EXPECT_THAT(values, ElementsAre(5, 4, 3, 2, 1));
    // The fill level was stored too: five halves of a block are in use, and the next byte follows
    // them.
    EXPECT_EQ(heap.allocate(1), heap.data() + 5 * kBlock / 2);
}

TEST_F(MappedHeap, LeavesASoundEmptyFileWhenPrivate) {
    for (int opening = 0; opening < 2; ++opening) {
        MappedMemoryManagerImpl heap(path, true);
        // The first block has 32 bytes less than this, so the request makes the heap grow.
        uint8_t* bytes = heap.allocate(kBlock);
        ASSERT_NE(bytes, nullptr);
        // Writes a 1 where a 0 must be. The second opening finds the 0 again if the first one's
        // write stayed private.
        EXPECT_EQ(std::exchange(bytes[kBlock - 1], 1), 0);
    }
    // The file has grown, but its header still describes an untouched heap of one block.
    EXPECT_EQ(storedHeader(), newHeader);
    EXPECT_EQ(file_size(path), 2 * kBlock);
}

TEST_F(MappedHeap, RefusesAFileThatIsNoSoundHeap) {
    // For the size that wraps, (2^64 / kBlock + 1) * kBlock is 2^64 + kBlock, which comes out as
    // kBlock and would match the file. The last two cases miss by one byte: the free address 31
    // lies inside the header, and 33 + (kBlock - 32) ends one byte behind the block.
    const struct {
        const char* fault;
        Header header;
        size_t fileSize;
    } cases[] = {
        {"empty file", newHeader, 0},
        {"short block", newHeader, kBlock - 1},
        {"foreign block size", {kBlock / 2, 1, 0, kBase + kBlock / 2}, kBlock},
        {"no blocks", {kBlock, 0, 0, kBase}, kBlock},
        {"missing block", {kBlock, 2, 0, kBase + 2 * kBlock}, kBlock},
        {"size that wraps", {kBlock, kHuge / kBlock + 2, 0, kBase + kBlock}, kBlock},
        {"free bytes in the header", {kBlock, 1, kBlock - 31, kBase + 31}, kBlock},
        {"free bytes past the end", {kBlock, 1, kBlock - 32, kBase + 33}, kBlock},
    };
    for (const auto& [fault, header, fileSize] : cases) {
        SCOPED_TRACE(fault);
        writeHeap(header, fileSize);
        expectUnmapped();
    }
}

TEST_F(MappedHeap, SaysWhenItsFileCannotBeCreated) {
    EXPECT_EQ(MappedMemoryManagerImpl(root.path("no/heap"), false).data(), nullptr);
    EXPECT_THAT(log.infos(), ElementsAre("Faled file open " + root.path("no/heap")));
}

TEST_F(MappedHeap, NeverReplacesMemoryThatIsInItsWay) {
    const ForeignPages obstacle(1, kBase + kBlock);
    ASSERT_EQ(reinterpret_cast<uintptr_t>(obstacle.data()), kBase + kBlock);

    // A sound heap of two blocks, the second of which would have to lie where the obstacle is.
    writeHeap({kBlock, 2, 0, kBase + 2 * kBlock}, 2 * kBlock);
    expectUnmapped();

    writeHeap(newHeader, kBlock);
    {
        MappedMemoryManagerImpl heap(path, false);
        ASSERT_NE(heap.data(), nullptr);
        // One block fits, so the heap opens, but it cannot grow into the obstacle, and the attempt
        // must change neither header nor file.
        EXPECT_EQ(heap.allocate(kBlock), nullptr);
        EXPECT_EQ(storedHeader(), newHeader);
        EXPECT_EQ(file_size(path), kBlock);
    }
    EXPECT_TRUE(obstacle.intact());
}

TEST_F(MappedHeap, LeavesHeapAndFileAsTheyWereWhenItCannotGrowEnough) {
    const ForeignPages obstacle(1, kBase + 3 * kBlock);
    ASSERT_EQ(reinterpret_cast<uintptr_t>(obstacle.data()), kBase + 3 * kBlock);

    MappedMemoryManagerImpl heap(path, false);
    ASSERT_NE(heap.data(), nullptr);
    // Blocks 1 and 2 would fit in front of the obstacle; a request beyond the address space fits nowhere.
    for (const size_t size : {3 * kBlock, size_t{1} << 50, kHuge}) {
        SCOPED_TRACE(size);
        // With the header, 3 * kBlock bytes need a fourth block, which is where the obstacle lies.
        // A heap that grew block by block would have to take back the two that fitted.
        EXPECT_EQ(heap.allocate(size), nullptr);
        EXPECT_EQ(storedHeader(), newHeader);
        EXPECT_EQ(file_size(path), kBlock);
    }
    // Together with the header this fills three blocks exactly. It also shows that the failed
    // attempts did not leave the space in front of the obstacle occupied.
    EXPECT_EQ(heap.allocate(3 * kBlock - 32), heap.data());
    EXPECT_EQ(storedHeader(), (Header{kBlock, 3, 0, kBase + 3 * kBlock}));
    EXPECT_TRUE(obstacle.intact());
}

}  // namespace
}  // namespace kelm
