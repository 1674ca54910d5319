/*
 * Checks the tagged log: lines below error level are dropped, the others get a short level tag,
 * and a fatal one also ends the process.
 */
#include "base/tagged_log.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/log_capture.hpp"

namespace {

using base::tagged_log::Level;

TEST(TaggedLog, WritesTaggedLinesAtErrorAndAboveOnly) {
  test_support::TaggedLogCapture capture;
  base::tagged_log::Write(Level::Debug, "debug");
  base::tagged_log::Write(Level::Info, "info");
  base::tagged_log::Write(Level::Warning, "warning");
  base::tagged_log::Write(Level::Error, "first");
  base::tagged_log::Error("second\twith tab");
  EXPECT_EQ(capture.Lines(), (std::vector<std::string>{"ERR | first\n", "ERR | second\twith tab\n"}));
}

TEST(TaggedLog, FatalWritesItsLineToStandardErrorAndExitsWithStatusOne) {
  // This style runs the test program afresh for the child process instead of carrying on from a
  // plain fork.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(base::tagged_log::Fatal("cannot go on"), testing::ExitedWithCode(1), "^FAT \\| cannot go on\n$");
}

}  // namespace
