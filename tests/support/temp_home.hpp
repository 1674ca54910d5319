#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <system_error>

#include "base/environment.hpp"
#include "base/home.hpp"
#include "base/platform.hpp"

// Skips the rest of a test on Windows, with the reason: POSIX behaviour that has no meaning
// there (mode bits, symbolic links, POSIX TZ strings, POSIX error texts).
#define SKIP_ON_WINDOWS(reason)                                   \
  if (base::CurrentPlatform() == base::Platform::Windows)         \
  GTEST_SKIP() << "POSIX only: " << (reason)

// Skips the rest of a test except on Windows, with the reason.
#define SKIP_UNLESS_WINDOWS(reason)                               \
  if (base::CurrentPlatform() != base::Platform::Windows)         \
  GTEST_SKIP() << "Windows only: " << (reason)

// Sets an environment variable (or unsets it, for nothing) while the object lives; the
// previous value comes back afterwards.
class EnvironmentVariable {
 public:
  EnvironmentVariable(std::string name, const std::optional<std::string>& value)
      : name_(std::move(name)), previous_(base::EnvironmentValue(name_)) {
    base::SetEnvironmentValue(name_, value);
  }
  ~EnvironmentVariable() { base::SetEnvironmentValue(name_, previous_); }
  EnvironmentVariable(const EnvironmentVariable&) = delete;
  EnvironmentVariable& operator=(const EnvironmentVariable&) = delete;

 private:
  std::string name_;
  std::optional<std::string> previous_;
};

// A fresh, empty directory, removed with everything in it when the object goes. `name`, when
// given, is the directory's own name, inside a fresh one.
class TempDirectory {
 public:
  explicit TempDirectory(const std::string& name = "") {
    std::mt19937_64 random(std::random_device{}());
    const std::filesystem::path temporary = std::filesystem::temp_directory_path();
    for (int attempt = 0;; ++attempt) {
      if (attempt == 100) std::abort();
      root_ = temporary / ("tallowin-home-" + std::to_string(random() % 1000000000));
      std::error_code error;
      if (std::filesystem::create_directory(root_, error)) break;
    }
    path_ = name.empty() ? root_ : root_ / base::NativePath(name);
    if (path_ != root_) std::filesystem::create_directory(path_);
  }
  ~TempDirectory() {
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
  }
  TempDirectory(const TempDirectory&) = delete;
  TempDirectory& operator=(const TempDirectory&) = delete;

  const std::filesystem::path& path() const { return path_; }
  // The directory and a file in it, as the program's UTF-8 paths (base::JoinPath).
  std::string Path() const { return base::Utf8Path(path_); }
  std::string File(const std::string& name) const { return base::JoinPath(Path(), name); }

 private:
  std::filesystem::path root_;
  std::filesystem::path path_;
};

// A fresh, empty directory that serves as the home directory ($HOME, %USERPROFILE%) while
// the object lives; the previous value comes back afterwards and the directory is removed.
class TempHome : public TempDirectory {
 public:
  explicit TempHome(const std::string& name = "")
      : TempDirectory(name), home_(std::string(base::HomeVariable()), Path()) {}

 private:
  EnvironmentVariable home_;
};

// The permission bits of `path`, or -1 when it cannot be examined.
inline int PermissionBits(const std::string& path) {
  std::error_code error;
  const std::filesystem::file_status status = std::filesystem::status(base::NativePath(path), error);
  if (error || !std::filesystem::exists(status)) return -1;
  return static_cast<int>(status.permissions() & std::filesystem::perms::mask);
}

// Expects the permission bits of `path` to be `bits` (octal). Mode bits are POSIX behaviour:
// on Windows, where the user's profile keeps the files private and no bits are set, the
// check is left out, and a test made only of such checks is skipped (SKIP_ON_WINDOWS).
#define EXPECT_MODE_BITS(path, bits)                              \
  if (base::CurrentPlatform() == base::Platform::Windows) {       \
  } else                                                          \
    EXPECT_EQ(PermissionBits(path), (bits)) << (path)

// Makes `directory` the working directory while the object lives.
class WorkingDirectory {
 public:
  explicit WorkingDirectory(const std::filesystem::path& directory)
      : previous_(std::filesystem::current_path()) {
    std::filesystem::current_path(directory);
  }
  ~WorkingDirectory() { std::filesystem::current_path(previous_); }
  WorkingDirectory(const WorkingDirectory&) = delete;
  WorkingDirectory& operator=(const WorkingDirectory&) = delete;

 private:
  std::filesystem::path previous_;
};
