#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kelm {

struct HostAddress {
    std::string name;     ///< The host's official name.
    std::string address;  ///< Its first IPv4 address, in dotted notation.
};

// What the operating system tells about the device and the process. Every query is safe from any thread and fails
// silently, with zero or an empty result. What cannot change is asked for only until it is known.
namespace core {

/// The number of online processors.
[[nodiscard]] uint32_t cpuCount();

[[nodiscard]] int processId();

/// The name of the operating system, such as "Linux".
[[nodiscard]] std::string systemName();

/// Resolves this host's own name, which may wait for the network.
[[nodiscard]] std::optional<HostAddress> hostAddress();

/// The value of the first line "key : value" in a file like /proc/cpuinfo. White space around either does not count.
[[nodiscard]] std::optional<std::string> cpuInfoValue(const std::string& path, std::string_view key);

/// Returns whether such a file has the key. `value` changes only if that line's value starts with a number that fits.
bool procFileNumber(const std::string& path, std::string_view key, uint32_t& value);

/// The "Processor" line of /proc/cpuinfo, which current kernels no longer write.
[[nodiscard]] std::string processorName();

/// The device's memory in MiB.
[[nodiscard]] uint32_t totalMemory();

/// The highest clock rate of processor 0 in GHz.
[[nodiscard]] float maxCpuFrequency();

/// The resident memory that this process shares with no other, in KiB.
[[nodiscard]] uint32_t processMemoryKB();

}  // namespace core
}  // namespace kelm
