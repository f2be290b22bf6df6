/*
 * Exercises the process-wide logger through LogCapture objects, which collect lines while they are
 * in scope, and through one real file. The level is shared static state, so the tests that change
 * it hold a LevelGuard. Captures ignore the threshold, while the file obeys it, which is why the
 * expected lines differ between the two kinds of test.
 */
#include <gtest/gtest.h>

#include <thread>

#include "TempDir.h"
#include "platform/sys/FileSys.h"
#include "platform/sys/Log.h"

namespace plat {
namespace {

// Saves the global level when built and puts it back when destroyed, so a test that leaves early
// through a failed ASSERT still hands the old level to the next test.
class LevelGuard {
  public:
    LevelGuard() : level_(Log::level()) {}
    ~LevelGuard() { Log::setLevel(level_); }

  private:
    LogLevel level_;
};

TEST(Log, CaptureCollectsExactLinesWithLevelsWhateverTheThreshold) {
    LevelGuard guard;
    Log::setLevel(LogLevel::Error);
    LogCapture log;
    Log::trace("t");
    Log::debug("d");
    Log::info("加载完成");
    Log::warn("Timer已失效");
    Log::error("e {} {}", 1, "two");
    // Off works as a threshold, not as the level of a line, so this text is missing from the
    // expected list below.
    Log::write(LogLevel::Off, "never");
    EXPECT_EQ(log.lines(), (std::vector<LogLine>{{LogLevel::Trace, "t"},
                                                 {LogLevel::Debug, "d"},
                                                 {LogLevel::Info, "加载完成"},
                                                 {LogLevel::Warn, "Timer已失效"},
                                                 {LogLevel::Error, "e 1 two"}}));
    EXPECT_TRUE(log.contains("Timer已失效"));
    // The captured line is longer than "Timer", so contains() has to compare whole lines and not
    // search inside them.
    EXPECT_FALSE(log.contains("Timer"));
    EXPECT_EQ(log.count(LogLevel::Warn), 1u);
    EXPECT_EQ(log.texts(LogLevel::Info), (std::vector<std::string>{"加载完成"}));
    log.clear();
    EXPECT_TRUE(log.lines().empty());
}

TEST(Log, CapturesNestAndEndWithTheirScope) {
    LogCapture outer;
    Log::info("one");
    {
        LogCapture inner;
        Log::info("two");
        EXPECT_EQ(inner.texts(), (std::vector<std::string>{"two"}));
    }
    Log::info("three");
    EXPECT_EQ(outer.texts(), (std::vector<std::string>{"one", "two", "three"}));
}

TEST(Log, ExceptionsAreLoggedWithWhereAndWhat) {
    LogCapture log;
    logException("timer callback", std::runtime_error("bad index"));
    // An int has no what(), so the expected text falls back to "unknown exception".
    try {
        throw 42;
    } catch (...) {
        logException("message", std::current_exception());
    }
    // A null exception_ptr logs nothing: three calls give two error lines and two debug lines.
    logException("nothing", std::exception_ptr{});
    EXPECT_EQ(log.texts(LogLevel::Error),
              (std::vector<std::string>{"exception in timer callback: bad index",
                                        "exception in message: unknown exception"}));
    auto debug = log.texts(LogLevel::Debug);
    ASSERT_EQ(debug.size(), 2u);
    // rfind with position 0 can match only at the very start, which makes this a prefix check.
    EXPECT_EQ(debug[0].rfind("backtrace:", 0), 0u);
}

TEST(Log, WritesToAFileAboveTheThreshold) {
    testing::TempDir dir;
    LevelGuard guard;
    LogCapture quiet;
    Log::setLevel(LogLevel::Info);
    // The logs folder does not exist in the fresh directory, so openFile has to create it.
    const auto file = dir / "logs/nightwave.log";
    ASSERT_TRUE(Log::openFile(file));
    Log::debug("hidden");
    Log::info("shown 显示");
    Log::error("bad");
    // Closing comes before the read, so buffered text is in the file, and the later "after close"
    // line must not reach it.
    Log::closeFile();
    Log::info("after close");
    EXPECT_EQ(FileSys::readAllText(file).value(), "[info] shown 显示\n[error] bad\n");
}

TEST(Log, SafeFromSeveralThreads) {
    LogCapture log;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([t] {
            for (int i = 0; i < 100; ++i)
                Log::info("t{} {}", t, i);
        });
    for (auto& th : threads)
        th.join();
    EXPECT_EQ(log.lines().size(), 400u);
}

TEST(Log, ParsesLevelNames) {
    EXPECT_EQ(parseLogLevel("trace"), LogLevel::Trace);
    EXPECT_EQ(parseLogLevel("DEBUG"), LogLevel::Debug);
    EXPECT_EQ(parseLogLevel("warning"), LogLevel::Warn);
    EXPECT_EQ(parseLogLevel("off"), LogLevel::Off);
    EXPECT_EQ(parseLogLevel("loud"), std::nullopt);
    EXPECT_STREQ(logLevelName(LogLevel::Warn), "warn");
}

} // namespace
} // namespace plat
