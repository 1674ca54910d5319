/*
 * Tests the choice of the folder for web data and the lookup of the running program's name.
 */
#include "shell/gtk/data_folder.hpp"

#include <gtest/gtest.h>

namespace shell::gtk {
namespace {

TEST(WebDataFolder, PrefersXdgDataHomeThenTheHomeFolder) {
  struct Case {
    std::string xdg, home, expected;
  } cases[] = {
      {"/data", "/home/u", "/data/tallowin"},
      {"/data/", "/home/u", "/data/tallowin"},
      {"", "/home/u", "/home/u/.local/share/tallowin"},
      {"relative/data", "/home/u", "/home/u/.local/share/tallowin"},  // relative: ignored
      {"/data", "", "/data/tallowin"},
      {"", "", ""},
  };
  // A trailing slash is not doubled, and without a usable folder the answer is empty.
  for (const Case& c : cases) {
    EXPECT_EQ(WebDataFolder(c.xdg, c.home, "tallowin"), c.expected)
        << "'" << c.xdg << "' '" << c.home << "'";
  }
}

TEST(ExecutableName, IsTheFileNameOfTheRunningProgram) {
  // Tied to the name of the test binary; renaming that target breaks this test.
  EXPECT_EQ(ExecutableName("fallback"), "tallowin_gtk_tests");
}

}  // namespace
}  // namespace shell::gtk
