/*
 * Checks a timer against a 20 ms sleep and an older timer, and its clock readings against the C
 * library's time.
 */
#include "core/Timer.h"

#include <ctime>

#include <gtest/gtest.h>

namespace kelm {
namespace {

TEST(Timer, MeasuresFromItsLastStartInEachUnit) {
    const Timer outer;
    Timer timer;
    core::sleepMs(20);
    const int64_t seconds = timer.elapsedSeconds();
    const int64_t milliseconds = timer.elapsedMs();
    const int64_t microseconds = timer.elapsedUs();
    EXPECT_GE(milliseconds, 20);
    EXPECT_GE(microseconds, 20'000);
    // The finer unit is read later, so it covers at least as much time; the 1 leaves room for
    // rounding.
    EXPECT_LE(milliseconds, microseconds / 1000 + 1);
    EXPECT_LE(seconds, milliseconds / 1000 + 1);

    timer.restart();
    const int64_t sinceRestart = timer.elapsedUs();
    EXPECT_LE(sinceRestart + 20'000, outer.elapsedUs());
}

TEST(Timer, TellsTheWallClockTime) {
    const std::time_t now = std::time(nullptr);
    EXPECT_NEAR(Timer().startMs() / 1000, now, 30);

    const std::string text = Timer::dateTimeText();
    std::tm local{};
    local.tm_isdst = -1;
    ASSERT_EQ(text.size(), 19u);
    // An empty rest means that strptime consumed the whole text.
    ASSERT_STREQ(strptime(text.c_str(), "%d.%m.%Y %H:%M:%S", &local), "");
    EXPECT_NEAR(std::mktime(&local), now, 30);
}

}  // namespace
}  // namespace kelm
