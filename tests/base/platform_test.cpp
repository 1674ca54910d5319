#include "base/platform.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/temp_home.hpp"

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace {

namespace fs = std::filesystem;

// Creates a folder and a file in it, the way the program and its web view create theirs:
// with the library's default permissions, left to the process's creation mask.
void CreateFolderAndFile(const fs::path& folder) {
  ASSERT_TRUE(fs::create_directory(folder));
  std::ofstream(folder / "file.txt") << "x";
  ASSERT_TRUE(fs::exists(folder / "file.txt"));
}

#ifndef _WIN32
// The creation mask in force, read without changing it for longer than the call.
mode_t CurrentUmask() {
  const mode_t mask = umask(0);
  umask(mask);
  return mask;
}
#endif

TEST(KeepNewFilesPrivate, WhatIsCreatedAfterwardsIsTheOwnersAlone) {
  SKIP_ON_WINDOWS("mode bits and the umask");
#ifndef _WIN32
  TempDirectory directory;
  const mode_t previous = umask(0);  // as if started with the most open mask
  base::KeepNewFilesPrivate();
  const mode_t set = CurrentUmask();
  const fs::path folder = fs::path(directory.path()) / "profile";
  CreateFolderAndFile(folder);
  umask(previous);
  EXPECT_EQ(set, 077u);
  EXPECT_MODE_BITS(folder.string(), 0700);
  EXPECT_MODE_BITS((folder / "file.txt").string(), 0600);
#endif
}

TEST(KeepNewFilesPrivate, OnWindowsFilesAreStillCreatedAndWritten) {
  SKIP_UNLESS_WINDOWS("the profile's access list keeps files private; the call does nothing");
  TempDirectory directory;
  base::KeepNewFilesPrivate();
  const fs::path folder = fs::path(directory.path()) / "profile";
  CreateFolderAndFile(folder);
  std::ifstream in(folder / "file.txt");
  std::string read;
  in >> read;
  EXPECT_EQ(read, "x");
}

}  // namespace
