/*
 * Tests queries about the machine and the process: values looked up in files of `key: value`
 * lines, processor and memory figures, the process's own memory use, and the host's address. The
 * two parsers run on small files written for the purpose, so their edge cases are fixed. The
 * remaining queries run on the real system and are compared with what other system interfaces
 * report, or with wide bounds.
 */
#include "core/linux/Platform.h"

#include <sys/mman.h>
#include <unistd.h>

#include <filesystem>
#include <future>
#include <string>
#include <tuple>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/Environment.h"
#include "support/TemporaryDirectory.h"

namespace kelm {
namespace {

TEST(Platform, FindsTheFirstLineWithExactlyTheKey) {
    const test::TemporaryDirectory directory;
    const std::string path = directory.writeFile(
        "cpuinfo", ": stray\n\nKey\nKeys: plural\n Processor\t:  ARM: rev 4 \r\nProcessor: later\npower management:");
    // The line is split at its first colon, and blanks, tabs and the carriage return around both
    // parts are dropped. The later line with the same key is not used.
    EXPECT_EQ(core::cpuInfoValue(path, "Processor"), "ARM: rev 4");
    // A key without a value gives an empty text, whereas `Key`, whose line has no colon, gives
    // none.
    EXPECT_EQ(core::cpuInfoValue(path, "power management"), "");
    EXPECT_EQ(core::cpuInfoValue(path, "Key"), std::nullopt);
    EXPECT_EQ(core::cpuInfoValue(directory.path("missing"), "Key"), std::nullopt);
    EXPECT_EQ(core::cpuInfoValue(directory.path(), "Key"), std::nullopt);
}

TEST(Platform, StoresOnlyNumbersThatFit) {
    const test::TemporaryDirectory directory;
    const std::string path = directory.writeFile("meminfo", "A:  512 kB\nB: 4294967295\nC: 4294967296\nD: -1\nE: x\n");
    constexpr uint32_t kUntouched = 7;
    // The result says whether the key was found, not whether its number was stored: 4294967296 is
    // one more than 32 bits hold, so C is found but leaves the value as it was.
    const std::tuple<const char*, bool, uint32_t> cases[] = {
        {"A", true, 512},        {"B", true, 4294967295}, {"C", true, kUntouched},
        {"D", true, kUntouched}, {"E", true, kUntouched}, {"F", false, kUntouched},
    };
    for (const auto& [key, found, expected] : cases) {
        uint32_t value = kUntouched;
        EXPECT_EQ(core::procFileNumber(path, key, value), found) << key;
        EXPECT_EQ(value, expected) << key;
    }
}

TEST(Platform, GivesRacingThreadsTheSameAnswers) {
    const auto query = [] {
        return std::tuple(core::cpuCount(), core::systemName(), core::processorName(), core::totalMemory(),
                          core::maxCpuFrequency());
    };
    // Runs the queries on a second thread while this one makes them too.
    auto other = std::async(std::launch::async, query);
    const auto own = query();
    EXPECT_EQ(own, other.get());

    EXPECT_GE(core::cpuCount(), 1u);
    EXPECT_EQ(core::systemName(), "Linux");
    EXPECT_LT(core::maxCpuFrequency(), 20.0f);
    EXPECT_EQ(std::to_string(core::processId()), std::filesystem::read_symlink("/proc/self").string());

    // A container may be shown less than the machine has.
    EXPECT_GT(core::totalMemory(), 0u);
    // The product is in bytes, and the shift by 20 turns it into MiB.
    EXPECT_LE(core::totalMemory(), sysconf(_SC_PHYS_PAGES) * sysconf(_SC_PAGESIZE) >> 20);
}

TEST(Platform, CountsThePagesThatTheProcessWritesInAVastAddressSpace) {
    if (test::kThreadSanitized) GTEST_SKIP() << "the thread sanitizer's shadow memory, four times the size, counts too";
    // The address sanitizer's shadow alone is that large; elsewhere the test reserves it, where the system lets it.
    // An emulator keeps a record of every page that it maps for the program, which for so much would outgrow memory.
    const size_t vast = (size_t{1} << 32) * static_cast<size_t>(sysconf(_SC_PAGESIZE)) + (size_t{1} << 40);
    void* const reserved = test::kEmulated
                               ? MAP_FAILED
                               : mmap(nullptr, vast, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);

    constexpr size_t kKiB = 32 * 1024;
    const uint32_t before = core::processMemoryKB();
    const std::string block(kKiB * 1024, 'x');
    // Filling the string writes 32 MiB, so the figure must rise by about 32768, give or take 8192.
    EXPECT_NEAR(core::processMemoryKB() - before, kKiB, kKiB / 4);
    // Using the string after the measurement keeps it in existence until then.
    EXPECT_EQ(block.back(), 'x');
    if (reserved != MAP_FAILED) munmap(reserved, vast);
}

TEST(Platform, ResolvesTheHostToADottedAddress) {
    const std::optional<HostAddress> host = core::hostAddress();
    if (!host) GTEST_SKIP() << "this machine cannot resolve its own name";
    EXPECT_FALSE(host->name.empty());
    EXPECT_THAT(host->address, testing::MatchesRegex("([0-9]+\\.){3}[0-9]+"));
}

}  // namespace
}  // namespace kelm
