/*
 * Checks that the shell log drops levels below Error, writes the rest as tagged lines, and ends
 * the process with status 1 on Fatal.
 */
#include "shell/common/log.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/bridge/bridge_test_support.hpp"

namespace {

using shell::log::Level;

TEST(ShellLog, WritesTaggedLinesAtErrorAndAboveOnly) {
  bridge_test::LogCapture capture;
  shell::log::Write(Level::Debug, "debug");
  shell::log::Write(Level::Info, "info");
  shell::log::Write(Level::Warning, "warning");
  shell::log::Write(Level::Error, "first");
  shell::log::Error("second\twith tab");
  EXPECT_EQ(capture.Lines(), (std::vector<std::string>{"ERR | first\n", "ERR | second\twith tab\n"}));
}

TEST(ShellLog, FatalWritesItsLineToStandardErrorAndExitsWithStatusOne) {
  // This style starts the test program afresh for the dying child, which avoids forking in the
  // middle of a process that may have threads.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(shell::log::Fatal("cannot go on"), testing::ExitedWithCode(1), "^FAT \\| cannot go on\n$");
}

}  // namespace
