#include "core/LogRecord.h"

#include <algorithm>
#include <cstdarg>
#include <utility>

#include "core/Log.h"
#include "core/Timer.h"

namespace kelm {
namespace {

constexpr size_t kLongestFormattedMessage = 510;

}  // namespace

LogRecord::LogRecord(Kind kind, std::string_view level, std::string prefix)
    : kind_(kind), timeMs_(core::currentTimeMs()), level_(level), prefix_(std::move(prefix)) {}

TextLogRecord::TextLogRecord(std::string_view level, std::string prefix, std::string message)
    : LogRecord(Kind::Text, level, std::move(prefix)), message_(std::move(message)) {}

TextLogRecord::TextLogRecord(std::string_view level, std::string prefix, const char* pattern, ...)
    : LogRecord(Kind::Text, level, std::move(prefix)) {
    va_list arguments;
    va_start(arguments, pattern);
    core::vformat(message_, pattern, arguments);
    va_end(arguments);
    message_.resize(std::min(message_.size(), kLongestFormattedMessage));
}

BinaryLogRecord::BinaryLogRecord(std::string_view level, uint32_t width, uint32_t height,
                                 std::span<const uint8_t> bytes)
    : LogRecord(Kind::Binary, level, {}), width_(width), height_(height) {
    const auto kept = bytes.first(std::min<uint64_t>(uint64_t{width} * height, bytes.size()));
    bytes_.assign(kept.begin(), kept.end());
}

}  // namespace kelm
