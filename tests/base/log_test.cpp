/*
 * Checks the levelled log from the text of a single value up to many threads writing at once.
 * Value quoting and time formatting are tested on their own, then whole lines through a capture,
 * then the real standard error stream redirected to a file. The time zone, the sink, the threshold
 * and the standard error descriptor belong to the whole process, so each test that changes one
 * puts it back.
 */
#include "base/log.hpp"
#include "base/log_sinks.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <regex>
#include <thread>

#include "base/environment.hpp"
#include "tests/support/log_capture.hpp"
#include "tests/support/temp_home.hpp"

namespace {

using base::FormatLogValue;
using test_support::LogCapture;
using base::LogLevel;

struct ValueCase {
  std::string value;
  std::string written;
};

TEST(LogValue, BareOrQuotedByTheCharacterRule) {
  // Letters, digits and the marks - . _ / @ ^ + stay bare; a space, "=" or ":" is enough to bring
  // quotes. Inside quotes, valid UTF-8 is kept, while control bytes and broken UTF-8 turn into
  // \xNN: "cut\xe2\x82" shows both stray bytes. An empty value is written as nothing at all,
  // without quotes.
  const ValueCase cases[] = {
      {"info", "info"},
      {"debt.db", "debt.db"},
      {"a-b.c/d@e^f+g_h09", "a-b.c/d@e^f+g_h09"},
      {"File exists", "\"File exists\""},
      {"debt.db created\n", "\"debt.db created\\n\""},
      {"x=y", "\"x=y\""},
      {"say \"hi\"", "\"say \\\"hi\\\"\""},
      {"back\\slash", "\"back\\\\slash\""},
      {"tab\there\r", "\"tab\\there\\r\""},
      {std::string("nul\0byte", 8), "\"nul\\x00byte\""},
      {"bell\x7f", "\"bell\\x7f\""},
      {"caf\xc3\xa9", "\"caf\xc3\xa9\""},
      {"bad\xff", "\"bad\\xff\""},
      {"cut\xe2\x82", "\"cut\\xe2\\x82\""},
      {"Saving to sqlite db at debt...", "\"Saving to sqlite db at debt...\""},
      {"2024-01-02T03:04:05+01:00", "\"2024-01-02T03:04:05+01:00\""},
      {"", ""},
  };
  for (const ValueCase& c : cases) {
    EXPECT_EQ(FormatLogValue(c.value), c.written) << c.value;
  }
}

TEST(LogValue, QuotedValuesReadBackUnchanged) {
  // The explicit length 6 keeps the zero byte inside the second value: x, 0, y, 01, 7f, ff.
  for (std::string value : {std::string("line\n"), std::string("a \"b\" \\c\t"),
                            std::string("x\0y\x01\x7f\xff", 6), std::string("m\xc3\xa9lange")}) {
    const std::string line = "time=x level=info msg=" + FormatLogValue(value);
    EXPECT_EQ(test_support::LogLineValue(line, "msg"), value);
  }
}

// Puts the process's TZ back after each test, so that a zone set here does not leak into later
// tests.
class TimeZone : public ::testing::Test {
 protected:
  void SetZone(const char* zone) {
    base::SetEnvironmentValue("TZ", zone);
    // The C library keeps its own parsed copy of the zone; this makes it read TZ again.
    tzset();
  }
  void TearDown() override {
    base::SetEnvironmentValue("TZ", previous_);
    tzset();
  }

 private:
  // Read while the fixture is constructed, before a test body can change TZ; nullopt means it was
  // not set and is to be unset again.
  std::optional<std::string> previous_ = base::EnvironmentValue("TZ");
};

struct ZoneCase {
  const char* zone;
  long long seconds;
  const char* written;
};

TEST_F(TimeZone, TimeIsLocalRfc3339WithWholeSecondsAndOffset) {
  SKIP_ON_WINDOWS("POSIX TZ strings");
  // POSIX counts hours west of UTC as positive, so "<+0530>-5:30" lies east. The instant
  // 1700000000 is 22:13:20 UTC on 14 November 2023; five and a half hours more give 03:43:20 on
  // the 15th.
  const ZoneCase cases[] = {
      {"UTC0", 0, "1970-01-01T00:00:00Z"},
      {"<+0530>-5:30", 1700000000, "2023-11-15T03:43:20+05:30"},
      {"<-03>3", 1700000000, "2023-11-14T19:13:20-03:00"},
      {"<-0930>9:30", 86399, "1970-01-01T14:29:59-09:30"},
  };
  for (const ZoneCase& c : cases) {
    SetZone(c.zone);
    EXPECT_EQ(base::FormatLogTime(c.seconds), c.written) << c.zone;
  }
}

// The C runtime's own TZ form on Windows: a name, the hours west of UTC, no rules.
TEST_F(TimeZone, OnWindowsTheOffsetIsWorkedOutFromTheLocalTime) {
  SKIP_UNLESS_WINDOWS("the C runtime's TZ form");
  // Same instants and expected texts as in the POSIX test, with plain letter names for the zones.
  // 86399 is 23:59:59 UTC, and 9:30 less is 14:29:59.
  const ZoneCase cases[] = {
      {"UTC0", 0, "1970-01-01T00:00:00Z"},
      {"IST-5:30", 1700000000, "2023-11-15T03:43:20+05:30"},
      {"BRT3", 1700000000, "2023-11-14T19:13:20-03:00"},
      {"MIT9:30", 86399, "1970-01-01T14:29:59-09:30"},
  };
  for (const ZoneCase& c : cases) {
    SetZone(c.zone);
    EXPECT_EQ(base::FormatLogTime(c.seconds), c.written) << c.zone;
  }
}

TEST(Log, LineHasTimeLevelAndMessageInOrder) {
  LogCapture capture;
  base::LogWarning("File does not exist");
  const std::vector<std::string> lines = capture.Lines();
  ASSERT_EQ(lines.size(), 1u);
  // The time is in quotes because it contains colons, while the level is a bare word.
  const std::regex shape(
      R"re(time="\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d(Z|[+-]\d\d:\d\d)" level=warning msg="File does not exist")re");
  EXPECT_TRUE(std::regex_match(lines[0], shape)) << lines[0];
  // An escape character would mean terminal colour codes in the line.
  EXPECT_EQ(lines[0].find('\x1b'), std::string::npos);
}

TEST(Log, ThresholdIsInfoSoDebugAndTraceAreDropped) {
  LogCapture capture;
  EXPECT_EQ(base::LogThreshold(), LogLevel::Info);
  // The loop also shows that logging at Panic or Fatal returns to the caller, since the levels
  // after them are still reached.
  for (LogLevel level : {LogLevel::Panic, LogLevel::Fatal, LogLevel::Error, LogLevel::Warning,
                         LogLevel::Info, LogLevel::Debug, LogLevel::Trace}) {
    base::Log(level, "m");
  }
  std::vector<std::string> levels;
  for (const auto& [level, message] : capture.Entries()) levels.push_back(level);
  EXPECT_EQ(levels, (std::vector<std::string>{"panic", "fatal", "error", "warning", "info"}));
}

TEST(Log, LoweredThresholdLetsDebugThroughAndCaptureRestoresIt) {
  {
    // The capture lowers the process-wide threshold for this block; the check after the block
    // needs it to be destroyed first.
    LogCapture capture(LogLevel::Trace);
    base::LogDebug("File exists");
    base::Log(LogLevel::Trace, "deep");
    EXPECT_EQ(capture.Messages(LogLevel::Debug), std::vector<std::string>{"File exists"});
    EXPECT_EQ(capture.Messages(LogLevel::Trace), std::vector<std::string>{"deep"});
  }
  EXPECT_EQ(base::LogThreshold(), LogLevel::Info);
}

// Sends standard error to a file for the life of the object.
class StderrToFile {
 public:
  explicit StderrToFile(const std::string& path) {
    // Text still in the buffer belongs to the old destination, so it is flushed before the
    // descriptor is switched.
    std::fflush(stderr);
    saved_ = dup(STDERR_FILENO);
    std::FILE* file = std::fopen(path.c_str(), "w");
    dup2(fileno(file), STDERR_FILENO);
    // Closes just the extra descriptor; STDERR_FILENO is a duplicate and keeps the file open.
    std::fclose(file);
  }
  ~StderrToFile() {
    // Flushed while the descriptor still points at the file, or the last lines would land on the
    // real standard error.
    std::fflush(stderr);
    dup2(saved_, STDERR_FILENO);
    close(saved_);
  }

 private:
  int saved_;
};

TEST(Log, LinesFromManyThreadsNeverInterleaveOnStandardError) {
  TempHome home;
  const std::string path = home.File("stderr.txt");
  constexpr int kThreads = 8;
  constexpr int kLinesEach = 300;
  {
    // The block closes the redirection before the file is read. The threads are joined inside it,
    // so no line is written after the switch back.
    StderrToFile redirect(path);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
      threads.emplace_back([t] {
        // Each thread repeats its own letter 500 times, 'a' for thread 0 up to 'h' for thread 7,
        // so a piece of another thread's line shows up.
        const std::string message = "thread " + std::to_string(t) + " " + std::string(500, 'a' + t);
        for (int i = 0; i < kLinesEach; ++i) base::LogInfo(message);
      });
    }
    for (std::thread& thread : threads) thread.join();
  }
  std::ifstream in(path);
  // The back reference demands 499 more of the same letter, so a mixed or cut line does not match.
  const std::regex shape(R"re(time="[^"]+" level=info msg="thread (\d) ([a-h])\2{499}")re");
  int count = 0;
  for (std::string line; std::getline(in, line); ++count) {
    ASSERT_TRUE(std::regex_match(line, shape)) << line.substr(0, 120);
  }
  // 8 threads with 300 lines each make 2400, so a lost line is noticed as well.
  EXPECT_EQ(count, kThreads * kLinesEach);
}

TEST(Log, SinkIsNeverEnteredByTwoThreadsAtOnce) {
  // Atomic, because if the sink were entered twice at once a plain counter would itself be a data
  // race.
  std::atomic<int> inside{0};
  std::atomic<bool> overlapped{false};
  const base::LogSink previous = base::SetLogSink(base::LogChannel::Levelled, [&](const std::string&) {
    // fetch_add returns the count before the addition, so anything but 0 means another thread is
    // inside. The yield below gives others a chance to get in.
    if (inside.fetch_add(1) != 0) overlapped = true;
    std::this_thread::yield();
    inside.fetch_sub(1);
  });
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([] {
      for (int i = 0; i < 2000; ++i) base::LogError("x");
    });
  }
  for (std::thread& thread : threads) thread.join();
  // Restored after the joins, since the sink refers to locals of this test.
  base::SetLogSink(base::LogChannel::Levelled, previous);
  EXPECT_FALSE(overlapped);
}

}  // namespace
