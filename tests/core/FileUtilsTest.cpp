/*
 * Exercises the file helpers and ResourceStreamBuf on real entries in temporary directories:
 * files, links, a pipe and missing paths. Queries about an entry follow links, whereas removal
 * must not, so the removal tests look at what remains on disk as well as at the returned value.
 * One of them swaps a directory for a link while removal runs. The stream tests compare against
 * patterned bytes, which expose a buffer refilled from the wrong offset.
 */
#include "core/FileUtils.h"

#include <sys/stat.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <istream>
#include <iterator>
#include <thread>

#include <gmock/gmock.h>

#include "core/ResourceStreamBuf.h"
#include "core/Timer.h"
#include "support/TemporaryDirectory.h"

namespace kelm {
namespace {

using std::filesystem::create_symlink;
using testing::ElementsAre;
using testing::UnorderedElementsAre;

/// Bytes of all values whose period is no power of two.
std::string patternOf(size_t size) {
    std::string bytes(size, '\0');
    // Repeating after 257 bytes keeps blocks of a power of two from looking alike: offset 4096
    // holds 241, not the 0 of offset 0.
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i % 257);
    return bytes;
}

TEST(FileUtils, TellsKindsOfEntryThroughLinks) {
    const test::TemporaryDirectory root;
    create_symlink(root.writeFile("folder/file", ""), root.path("to-file"));
    // A relative target is resolved from the link's own folder, so it stays valid wherever the
    // root lies.
    create_symlink("folder", root.path("to-folder"));
    create_symlink("nothing", root.path("dangling"));

    EXPECT_TRUE(core::fileExists(root.path("folder")));
    // The link itself exists, but its target decides.
    EXPECT_FALSE(core::fileExists(root.path("dangling")));
    EXPECT_TRUE(core::isDirectory(root.path("to-folder")));
    EXPECT_FALSE(core::isDirectory(root.path("to-file")));
    EXPECT_TRUE(core::isRegularFile(root.path("to-file")));
    EXPECT_FALSE(core::isRegularFile(root.path("to-folder")));
}

TEST(FileUtils, PlacesResourcesInTheirFolder) {
    EXPECT_EQ(core::resourcePath("a.png"), "/sdcard/res/a.png");
    EXPECT_EQ(core::resourcePath(nullptr), "/sdcard/res/");
}

TEST(FileUtils, AppendsTheNamesInADirectory) {
    // Records the names in the order of the calls, to be compared with the list that the same call
    // fills.
    struct Recorder : DirectoryVisitor {
        std::vector<std::string> seen;
        void visit(const char* name) override { seen.emplace_back(name); }
    } recorder;
    const test::TemporaryDirectory root;
    root.writeFile("f", "");
    root.writeFile("d/inner", "");

    // Results are appended, so the earlier entry has to survive. The failed call below must add
    // nothing to either list.
    std::vector<std::string> names = {"earlier"};
    EXPECT_FALSE(core::listDirectory(root.path("missing"), names, &recorder, true));
    EXPECT_TRUE(core::listDirectory(root.path(), names, nullptr, false));
    // With the last argument false, the folder d is left out. Its file inner is absent too, since
    // listing does not descend.
    EXPECT_THAT(names, ElementsAre("earlier", "f"));

    names.clear();
    EXPECT_TRUE(core::listDirectory(root.path(), names, &recorder, true));
    // The file system gives no order, so none is expected. The visitor must still see the same
    // order as the list.
    EXPECT_THAT(names, UnorderedElementsAre("f", "d"));
    EXPECT_EQ(recorder.seen, names);
}

TEST(FileUtils, FindsFilesEqualOnlyWhenBothReadTheSame) {
    const test::TemporaryDirectory root;
    const std::string bytes = patternOf(8192);
    const std::string file = root.writeFile("file", bytes);
    const std::string empty = root.writeFile("empty", "");
    EXPECT_FALSE(core::filesDiffer(file, root.writeFile("copy", bytes)));
    EXPECT_FALSE(core::filesDiffer(empty, empty));

    // The changed file differs in its last byte alone and the longer one continues after 8192
    // equal bytes, so a comparison that stops early would call them equal. Both argument orders
    // are tried, because the shorter or missing file may come first.
    for (const std::string& other : {root.writeFile("longer", bytes + 'x'), empty, root.path("missing"),
                                     root.writeFile("changed", bytes.substr(0, 8191) + 'x')}) {
        EXPECT_TRUE(core::filesDiffer(file, other)) << other;
        EXPECT_TRUE(core::filesDiffer(other, file)) << other;
    }
    // What cannot be read as a file counts as different, even from itself.
    EXPECT_TRUE(core::filesDiffer(root.path(), root.path()));
    EXPECT_TRUE(core::filesDiffer(root.path("missing"), root.path("missing")));
}

TEST(FileUtils, RemovesATreeButNothingBehindALink) {
    const test::TemporaryDirectory root;
    root.writeFile("outside/precious", "kept");
    root.writeFile("tree/a/b/file", "");
    create_symlink(root.path("outside"), root.path("tree/a/link"));

    // A trailing slash makes the system resolve the link to its folder, so these spellings could
    // slip past a check for links. Plain files and missing paths are refused as well.
    for (const char* name : {"tree/a/link", "tree/a/link/", "tree/a/link//", "outside/precious", "missing"}) {
        EXPECT_FALSE(core::removeRecursively(root.path(name))) << name;
    }
    // A slash after a real directory is accepted. The link inside the tree goes with it, but its
    // target stays.
    EXPECT_TRUE(core::removeRecursively(root.path("tree/")));
    EXPECT_FALSE(std::filesystem::exists(root.path("tree")));
    EXPECT_EQ(root.readFile("outside/precious"), "kept");
}

TEST(FileUtils, RemovesNothingBehindADirectorySwappedForALinkMeanwhile) {
    const test::TemporaryDirectory root;
    constexpr int kFiles = 20;
    for (int i = 0; i < kFiles; ++i) root.writeFile("outside/" + std::to_string(i), "kept");
    // Counts anew at each call. A count below kFiles means that removal went through the link.
    const auto outsideCount = [&] {
        return std::distance(std::filesystem::directory_iterator(root.path("outside")), {});
    };
    const std::string inner = root.path("tree/inner");
    const std::string aside = root.path("tree/aside");

    // Another process may do this to a tree on shared storage.
    for (const Timer timer; timer.elapsedMs() < 300 && outsideCount() == kFiles;) {
        // Fills the tree again, since the round before removed it.
        for (int i = 0; i < kFiles; ++i) root.writeFile("tree/inner/" + std::to_string(i), "");
        std::atomic<bool> removed = false;
        std::thread swapper([&] {
            while (!removed) {
                // Fails while there is no inner folder, either not there yet or already removed.
                // The loop then tries again until the flag ends it.
                if (std::rename(inner.c_str(), aside.c_str()) != 0) continue;
                std::error_code ignored;
                // The error code overload keeps a lost race from throwing, which would end the
                // process from within this thread.
                create_symlink(root.path("outside"), inner, ignored);
                std::this_thread::yield();
                std::filesystem::remove(inner, ignored);
                std::rename(aside.c_str(), inner.c_str());
            }
        });
        // Timing decides whether this succeeds, so the result says nothing. What counts is the
        // outside folder.
        static_cast<void>(core::removeRecursively(root.path("tree")));
        // Must come before the join, as the swapper runs until it sees the flag.
        removed = true;
        swapper.join();
        std::filesystem::remove_all(root.path("tree"));
    }
    EXPECT_EQ(outsideCount(), kFiles);
}

TEST(FileUtils, RemovesWhatItCanAroundAPipe) {
    const test::TemporaryDirectory root;
    // Siblings before and after m by name show that the failure there does not stop the rest of
    // the removal.
    for (const char* name : {"tree/a/file", "tree/m/file", "tree/z/file"}) root.writeFile(name, "");
    ASSERT_EQ(mkfifo(root.path("tree/m/pipe").c_str(), 0600), 0);

    EXPECT_FALSE(core::removeRecursively(root.path("tree")));
    const std::vector<std::filesystem::path> left(std::filesystem::recursive_directory_iterator(root.path("tree")), {});
    // The pipe is not removed and keeps its parent folder alive, while the file beside it and both
    // other folders are gone. A parent is listed before its content, so the order is certain.
    EXPECT_THAT(left, ElementsAre(root.path("tree/m"), root.path("tree/m/pipe")));
}

// Reads from the current position to the end and thereby consumes the buffer.
std::string restOf(std::streambuf& buffer) {
    return {std::istreambuf_iterator<char>(&buffer), std::istreambuf_iterator<char>()};
}

TEST(ResourceStreamBuf, ReadsAFileAndPutsBackAcrossRefillsAndAtTheEnd) {
    constexpr size_t kPiece = 4096 - 64;
    const std::string bytes = patternOf(2 * kPiece + 10);
    const test::TemporaryDirectory root;
    const std::string path = root.writeFile("data", bytes);

    // Position 64 is the least with 64 bytes to put back, 4032 and 4033 lie on and just after a
    // piece boundary, and 8074 is the end of the file.
    for (const size_t position : {size_t{64}, kPiece, kPiece + 1, bytes.size()}) {
        SCOPED_TRACE(position);
        ResourceStreamBuf buffer;
        ASSERT_TRUE(buffer.open(path));
        std::string head(position, '\0');
        buffer.sgetn(head.data(), std::ssize(head));
        EXPECT_EQ(head, bytes.substr(0, position));

        // Peeks without consuming, which may trigger a refill. The 64 bytes before the position
        // must remain available after that, also when the end was reached.
        EXPECT_EQ(buffer.sgetc() == EOF, position == bytes.size());
        for (int i = 0; i < 64; ++i) ASSERT_NE(buffer.sungetc(), EOF);
        EXPECT_EQ(restOf(buffer), bytes.substr(position - 64));
    }
}

TEST(ResourceStreamBuf, ForgetsOneFileWhenAskedForAnother) {
    const test::TemporaryDirectory root;
    ResourceStreamBuf buffer;
    ASSERT_TRUE(buffer.open(root.writeFile("first", "first")));
    // Leaves the rest of the first file unread, so a buffer that was not emptied would give i next
    // instead of s.
    EXPECT_EQ(buffer.sbumpc(), 'f');
    ASSERT_TRUE(buffer.open(root.writeFile("second", "second")));
    EXPECT_TRUE(buffer.isOpen());
    EXPECT_EQ(buffer.sbumpc(), 's');

    // A failed open also closes the file that was open before, and none of its unread bytes
    // remain.
    EXPECT_FALSE(buffer.open(root.path("missing")));
    EXPECT_FALSE(buffer.isOpen());
    EXPECT_EQ(restOf(buffer), "");
    EXPECT_FALSE(buffer.open(nullptr));
}

TEST(ResourceStreamBuf, TakesAReadErrorForTheEnd) {
    const test::TemporaryDirectory root;
    ResourceStreamBuf buffer;
    // Opening a directory for reading succeeds on Linux, but reading from it fails, which gives a
    // read error without special hardware.
    ASSERT_TRUE(buffer.open(root.path()));
    EXPECT_EQ(buffer.sgetc(), EOF);
}

}  // namespace
}  // namespace kelm
