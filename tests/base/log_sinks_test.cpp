/*
 * Checks where log lines go: to standard error by default, or to a sink installed for one channel.
 * Sinks are process-wide state, so a test that installs one has to put the former one back, by
 * hand or through a capture object.
 */
#include "base/log_sinks.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/support/log_capture.hpp"

namespace {

using base::LogChannel;

// The tests loop over this list, and the line count in the sink test depends on its length.
constexpr LogChannel kChannels[] = {LogChannel::Levelled, LogChannel::Tagged, LogChannel::Database};

std::string ChannelNumber(LogChannel channel) { return std::to_string(static_cast<int>(channel)); }

TEST(LogSinks, EveryChannelWritesToStandardErrorAndNothingToStandardOutput) {
  for (LogChannel channel : kChannels) {
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    base::WriteLogLine(channel, "a line");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "a line\n");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  }
}

TEST(LogSinks, ASinkTakesTheLinesOfItsOwnChannelOnly) {
  for (LogChannel captured : kChannels) {
    test_support::LineCapture capture(captured);
    testing::internal::CaptureStderr();
    for (LogChannel channel : kChannels) base::WriteLogLine(channel, "to " + ChannelNumber(channel));
    const std::string others = testing::internal::GetCapturedStderr();
    const std::string own = "to " + ChannelNumber(captured);
    EXPECT_EQ(capture.Lines(), std::vector<std::string>{own});
    EXPECT_EQ(others.find(own), std::string::npos) << others;
    // Three channels less the captured one leave two lines on standard error; another entry in
    // kChannels changes this number.
    EXPECT_EQ(std::count(others.begin(), others.end(), '\n'), 2);
  }
}

TEST(LogSinks, AnEmptySinkRestoresStandardErrorAndTheOldSinkComesBack) {
  std::vector<std::string> lines;
  // `SetLogSink` hands back the sink it replaces. The lambda refers to the local `lines`, so
  // `before` has to be reinstalled before the test returns.
  const base::LogSink before =
      base::SetLogSink(LogChannel::Database, [&lines](const std::string& line) { lines.push_back(line); });
  // An empty sink turns the channel back to standard error, and the lambda comes back as `mine` to
  // be installed again.
  const base::LogSink mine = base::SetLogSink(LogChannel::Database, {});
  testing::internal::CaptureStderr();
  base::WriteLogLine(LogChannel::Database, "unsunk");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "unsunk\n");
  base::SetLogSink(LogChannel::Database, mine);
  base::WriteLogLine(LogChannel::Database, "sunk");
  EXPECT_EQ(lines, std::vector<std::string>{"sunk"});
  base::SetLogSink(LogChannel::Database, before);
}

}  // namespace
