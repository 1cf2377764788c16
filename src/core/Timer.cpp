/*
 * Reads the system clock for dates and the start stamp, and the steady clock for elapsed times.
 * Each elapsed method takes a fresh reading, subtracts the start field by field and combines the
 * differences in its own unit.
 */
#include "core/Timer.h"

#include <chrono>
#include <ctime>
#include <thread>

namespace kelm {
namespace {

constexpr int64_t kMsPerSecond = 1000;
constexpr int64_t kUsPerMs = 1000;
constexpr int64_t kUsPerSecond = kMsPerSecond * kUsPerMs;

}  // namespace

namespace core {

int64_t currentTimeMs() {
    const auto sinceEpoch = std::chrono::system_clock::now().time_since_epoch();
    return std::chrono::duration_cast<std::chrono::milliseconds>(sinceEpoch).count();
}

void sleepMs(uint32_t milliseconds) {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

std::string dateTimeText() {
    const auto now = static_cast<std::time_t>(currentTimeMs() / kMsPerSecond);
    std::tm local{};
    if (!localtime_r(&now, &local)) return {};

    char text[80];
    // `strftime` returns the length without the terminator, which sizes the string.
    return std::string(text, std::strftime(text, sizeof text, "%d.%m.%Y %H:%M:%S", &local));
}

}  // namespace core

void Timer::restart() {
    start_ = now();
    startWallClockMs_ = core::currentTimeMs();
}

int64_t Timer::elapsedMs() const {
    const Reading elapsed = sinceStart();
    // From 10.9 s to 11.1 s the differences are 1 s and −800000 µs, giving 1000 − 800 = 200 ms.
    // Division truncates towards zero, so 1 s and −999999 µs, a span of 1 µs, gives 1 ms.
    return elapsed.seconds * kMsPerSecond + elapsed.microseconds / kUsPerMs;
}

int64_t Timer::elapsedUs() const {
    const Reading elapsed = sinceStart();
    // Nothing is divided here, so a negative microsecond difference cancels out exactly.
    return elapsed.seconds * kUsPerSecond + elapsed.microseconds;
}

int64_t Timer::elapsedSeconds() const {
    return sinceStart().seconds;
}

Timer::Reading Timer::now() {
    const auto sinceEpoch = std::chrono::steady_clock::now().time_since_epoch();
    const int64_t microseconds = std::chrono::duration_cast<std::chrono::microseconds>(sinceEpoch).count();
    return {microseconds / kUsPerSecond, microseconds % kUsPerSecond};
}

Timer::Reading Timer::sinceStart() const {
    const Reading current = now();
    return {current.seconds - start_.seconds, current.microseconds - start_.microseconds};
}

}  // namespace kelm
