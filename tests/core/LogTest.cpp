/*
 * Follows log messages from the macro and the queue functions through the shared Logger to its
 * handlers, and checks the text that AndroidLogHandler writes to standard error and to a file. A
 * handler receives messages for as long as it lives, so a local LogCapture collects what its test
 * logs. The Logger is one instance for the whole process: a test that changes its queue limit or
 * pauses it has to restore that, or later tests would lose or delay their messages.
 */
#include "core/Log.h"

#include <cstdlib>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/AndroidLogHandler.h"
#include "core/Logger.h"
#include "core/Timer.h"
#include "support/LogCapture.h"
#include "support/TemporaryDirectory.h"

namespace kelm {
namespace {

using test::LogCapture;
using test::LogLine;
using testing::ElementsAre;
using testing::IsEmpty;

TEST(Log, PrefixNamesTheCallSite) {
    const LogCapture log;
    // The macro call must stay on the very next line, because the expected prefix contains its
    // line number.
    const std::string line = std::to_string(__LINE__ + 1);
    KELM_LOG(Error, Core, "%d-%s\n", 7, "ab");
    // The long padding shows that a direct message is not cut, unlike the text of a queued record.
    core::log(LogLevel::kInfo, LogTag::kKelm, "a/b\\File.cpp", 12, "open", "%1500s", "");

    EXPECT_THAT(log.lines(), ElementsAre(LogLine{"ERROR", "Core: LogTest.cpp(" + line + "): TestBody ", "7-ab\n"},
                                         LogLine{"INFO", "kelm: File.cpp(12): open ", std::string(1500, ' ')}));
}

TEST(Log, BaseNameFollowsTheLastSeparatorOfEitherKind) {
    EXPECT_EQ(core::baseName("a\\b/c"), "c");
    EXPECT_EQ(core::baseName("plain"), "plain");
    EXPECT_EQ(core::baseName("a/"), "");
}

TEST(Log, FormatReplacesTheTextAndEmptiesItOnError) {
    std::string text = "ab";
    // The argument points into the string being replaced, so formatting has to finish before the
    // old text is given up.
    EXPECT_EQ(core::format(text, "%d-%s", 7, text.c_str()), 4);
    EXPECT_EQ(text, "7-ab");
    EXPECT_EQ(core::format(text, "%d", 0), 1);

    // A lone surrogate has no multibyte form, so formatting fails after the x. The result is empty
    // rather than the part already written.
    const wchar_t loneSurrogate[] = {0xd800, 0};
    EXPECT_EQ(core::format(text, "x%ls", loneSurrogate), 0);
    EXPECT_EQ(text, "");
}

TEST(LogRecord, KeepsABoundedMessageOrACopyOfTheBytes) {
    const int64_t before = core::currentTimeMs();
    const TextLogRecord text("INFO", "", "%-600s", "x");
    // The format yields 600 characters, of which 510 are kept: the x and 509 spaces.
    EXPECT_EQ(text.text(), "x" + std::string(509, ' '));
    EXPECT_GE(text.timeMs(), before);

    const uint8_t bytes[] = {1, 2, 3, 4, 5};
    EXPECT_THAT(BinaryLogRecord("INFO", 2, 2, bytes).bytes(), ElementsAre(1, 2, 3, 4));
    // The product is 2^32, which would wrap to 0 in 32 bits. The size is limited to the five bytes
    // given instead.
    EXPECT_EQ(BinaryLogRecord("INFO", 0x10000, 0x10000, bytes).bytes().size(), 5u);
}

TEST(Logger, HoldsRecordsUntilTheQueueExceedsItsLimit) {
    Logger& logger = Logger::instance();
    const LogCapture log;
    // At a limit of 0 a record passes straight to the handlers. The percent sign at the end
    // arrives unchanged.
    core::queueLogText("INFO", "", "at once, 100%");
    EXPECT_TRUE(logger.isEmpty());

    // Two records may now wait. The first is popped before delivery, so b brings the queue back to
    // two and the handler has still seen one line. The third, c, exceeds the limit.
    logger.setQueueLimit(2);
    for (const char* message : {"dropped", "a"}) core::queueLogText("INFO", "", message);
    EXPECT_EQ(logger.front()->text(), "dropped");
    logger.popFront();
    core::queueLogText("INFO", "", "b");
    EXPECT_EQ(log.lines().size(), 1u);
    core::queueLogText("INFO", "", "c");
    // Restores immediate delivery for the tests that follow.
    logger.setQueueLimit(0);

    EXPECT_THAT(log.messages(), ElementsAre("at once, 100%", "a", "b", "c"));
    // Popping an empty queue is allowed and leaves it empty.
    logger.popFront();
    EXPECT_EQ(logger.front(), nullptr);
}

TEST(Logger, DiscardsRecordsWhilePaused) {
    const LogCapture log;
    Logger::instance().setPaused(true);
    KELM_LOG(Info, Core, "direct");
    core::queueLogText("INFO", "", "queued");
    Logger::instance().setPaused(false);
    // Shows that the queued record was discarded and not merely held back until the pause ended.
    Logger::instance().flush();
    EXPECT_THAT(log.lines(), IsEmpty());
}

TEST(Logger, ReachesOnlyTheHandlersThatLive) {
    struct OptionRecorder : LogCapture {
        void setOption(uintptr_t value) override { option = value; }
        uintptr_t option = 0;
    };
    auto destroyed = std::make_unique<LogCapture>();
    OptionRecorder living;
    // Registered first and destroyed before anything is sent. If the Logger still listed it, the
    // calls below would reach a dead object.
    destroyed.reset();

    Logger::instance().setHandlerOption(5);
    KELM_LOG(Debug, Kelm, "x");
    EXPECT_EQ(living.option, 5u);
    EXPECT_THAT(living.messages("DEBUG"), ElementsAre("x"));
}

TEST(AndroidLogHandler, MapsTheFirstLetterOfTheLevelToAPriority) {
    const AndroidLogHandler handler("");
    const auto standardErrorWith = [](const char* verbosity) {
        // The handler already exists at this point, so the differing results show that the
        // variable is not fixed at its construction.
        setenv("KELM_LOG", verbosity, 1);
        testing::internal::CaptureStderr();
        for (const char* level : {"ERROR", "INFO", "Dump", "WARNING", ""}) core::queueLogText(level, "tag", level);
        core::queueLogBinary("ERROR", 0, 0, {});
        unsetenv("KELM_LOG");
        return testing::internal::GetCapturedStderr();
    };
    EXPECT_EQ(standardErrorWith("0"), "E/tag: ERROR\n");
    EXPECT_EQ(standardErrorWith("1"), "E/tag: ERROR\nI/tag: INFO\nD/tag: Dump\n");
}

TEST(AndroidLogHandler, ReplacesItsFileByTheTextRecordsOfEveryLevel) {
    const test::TemporaryDirectory directory;
    const AndroidLogHandler handler(directory.writeFile("log", "stale").c_str());
    // Its folder does not exist, so its file cannot be opened. It must not keep the other handler
    // from writing.
    const AndroidLogHandler unopened(directory.path("missing/log").c_str());

    core::log("WARNING", LogTag::kCore, "A.cpp", 1, "f", "one");
    core::queueLogBinary("ERROR", 0, 0, {});
    core::queueLogText("INFO", "prefix", "two\n");
    // The file takes the warning that standard error leaves out. No line break is added, so INFO
    // follows directly after one.
    EXPECT_EQ(directory.readFile("log"), "WARNING:Core: A.cpp(1): f :oneINFO:prefix:two\n");
}

TEST(AndroidLogHandler, KeepsTheRecordsOfSeveralThreadsWhole) {
    const test::TemporaryDirectory directory;
    AndroidLogHandler handler(directory.path("log").c_str());
    std::vector<std::thread> threads;
    for (const char letter : {'a', 'b', 'c'}) {
        // Each thread owns a copy of its message, since the loop variable ends before the thread
        // does.
        threads.emplace_back([message = std::string(100, letter)] {
            for (int i = 0; i < 200; ++i) core::log("INFO", "", "A", 1, "f", "%s\n", message.c_str());
        });
    }
    for (std::thread& thread : threads) thread.join();
    handler.flush();

    std::istringstream file(directory.readFile("log"));
    int lineCount = 0;
    for (std::string line; std::getline(file, line); ++lineCount) {
        // The last letter tells which thread wrote the line. A hundred copies of it after one
        // prefix mean that no other thread's text was mixed in.
        ASSERT_EQ(line, "INFO:A(1): f :" + std::string(100, line.back()));
    }
    // Three threads with 200 messages each: none may be lost.
    EXPECT_EQ(lineCount, 600);
}

}  // namespace
}  // namespace kelm
