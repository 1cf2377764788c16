/*
 * Answers questions about the device and the process from system calls and from files under /proc
 * and /sys. Several answers go through `cached`, which keeps one value for each query function,
 * while the process's memory and the host's address are asked for anew at each call. Files of keys
 * and values are searched by `cpuInfoValue`, on which `procFileNumber` builds. A failed query
 * yields zero or nothing, which also tells `cached` to ask again.
 */
#include "core/linux/Platform.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <locale>
#include <memory>
#include <utility>

#include "core/Mutex.h"
#include "core/NeverDestroyed.h"
#include "core/Text.h"

namespace kelm::core {
namespace {

constexpr uint32_t kBytesPerKiB = 1024;
constexpr uint32_t kKiBPerMiB = 1024;
constexpr float kKHzPerGHz = 1e6f;

/// Remembers the first answer of `Query` that is not zero or empty.
template <auto Query>
auto cached() {
    using Value = decltype(Query());
    struct Cache {
        Mutex mutex;
        Value value{};
    };
    static NeverDestroyed<Cache> cache;

    const MutexLock lock(cache->mutex);
    // Zero or an empty string means still unknown, so a failed query runs again at the next call.
    // The lock is held meanwhile, so threads that arrive together wait for the first one's answer.
    if (cache->value == Value{}) cache->value = Query();
    return cache->value;
}

std::ifstream openNumberFile(const char* path) {
    std::ifstream file;
    // Set before any number is read, so that a global locale with digit grouping cannot change how
    // the digits are parsed.
    file.imbue(std::locale::classic());
    file.open(path);
    return file;
}

uint32_t queryCpuCount() {
    // sysconf gives -1 on failure. Raised to 0, it counts as unknown instead of wrapping to
    // 4294967295.
    return static_cast<uint32_t>(std::max(sysconf(_SC_NPROCESSORS_ONLN), 0L));
}

std::string querySystemName() {
    utsname system{};
    return uname(&system) == 0 ? system.sysname : "";
}

std::string queryProcessorName() {
    return cpuInfoValue("/proc/cpuinfo", "Processor").value_or("");
}

uint32_t queryTotalMemory() {
    uint32_t kiB = 0;
    procFileNumber("/proc/meminfo", "MemTotal", kiB);
    return kiB / kKiBPerMiB;
}

float queryMaxCpuFrequency() {
    float kHz = 0;
    openNumberFile("/sys/devices/system/cpu/cpu0/cpufreq/cpuinfo_max_freq") >> kHz;
    return kHz / kKHzPerGHz;
}

}  // namespace

uint32_t cpuCount() {
    return cached<queryCpuCount>();
}

int processId() {
    return getpid();
}

std::string systemName() {
    return cached<querySystemName>();
}

std::optional<HostAddress> hostAddress() {
    char name[128] = {};
    // The last byte is held back, so the name stays terminated even if it is cut.
    if (gethostname(name, sizeof name - 1) != 0) return std::nullopt;

    addrinfo wanted{};
    wanted.ai_family = AF_INET;
    wanted.ai_flags = AI_CANONNAME;
    addrinfo* list = nullptr;
    if (getaddrinfo(name, nullptr, &wanted, &list) != 0) return std::nullopt;
    const std::unique_ptr<addrinfo, void (*)(addrinfo*)> first(list, freeaddrinfo);

    sockaddr_in address;
    std::memcpy(&address, first->ai_addr, sizeof address);
    char dotted[INET_ADDRSTRLEN];
    if (!inet_ntop(AF_INET, &address.sin_addr, dotted, sizeof dotted)) return std::nullopt;
    return HostAddress{first->ai_canonname ? first->ai_canonname : name, dotted};
}

std::optional<std::string> cpuInfoValue(const std::string& path, std::string_view key) {
    std::ifstream file(path);
    for (std::string text; std::getline(file, text);) {
        const std::string_view line = text;
        // Only the first colon splits the line, so a value may contain more of them.
        const size_t colon = line.find(':');
        if (colon != std::string_view::npos && trimmed(line.substr(0, colon)) == key) {
            return std::string(trimmed(line.substr(colon + 1)));
        }
    }
    return std::nullopt;
}

bool procFileNumber(const std::string& path, std::string_view key, uint32_t& value) {
    const std::optional<std::string> text = cpuInfoValue(path, key);
    if (!text) return false;

    const std::optional<int64_t> number = parseLeadingNumber<int64_t>(*text);
    // A number such as -1 or 5000000000 is parsed in 64 bits and then left out rather than
    // wrapped. The key still counts as found.
    if (number && std::in_range<uint32_t>(*number)) value = static_cast<uint32_t>(*number);
    return true;
}

std::string processorName() {
    return cached<queryProcessorName>();
}

uint32_t totalMemory() {
    return cached<queryTotalMemory>();
}

float maxCpuFrequency() {
    return cached<queryMaxCpuFrequency>();
}

uint32_t processMemoryKB() {
    // The address space alone may pass 2^32 pages, as it does under the address sanitizer.
    uint64_t totalPages = 0;
    uint64_t residentPages = 0;
    uint64_t sharedPages = 0;
    // The file counts in pages: 5000 resident and 3000 shared pages of 4096 bytes give 2000 × 4 =
    // 8000 KiB. The first number is read only to get past it.
    openNumberFile("/proc/self/statm") >> totalPages >> residentPages >> sharedPages;
    return static_cast<uint32_t>((residentPages - sharedPages) *
                                 (static_cast<uint64_t>(sysconf(_SC_PAGESIZE)) / kBytesPerKiB));
}

}  // namespace kelm::core
