#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace window_test {

// A fresh home folder for one test, removed afterwards.
class TempHome {
 public:
  TempHome();
  ~TempHome();
  TempHome(const TempHome&) = delete;
  TempHome& operator=(const TempHome&) = delete;

  const std::filesystem::path& Path() const { return path_; }
  void Write(const std::string& name, const std::string& content) const;
  std::string Read(const std::string& name) const;

 private:
  std::filesystem::path path_;
};

// One run of a program on a temporary home: the environment of the test with HOME replaced,
// the user's own folders and session bus removed, plus `extra` ("" removes a variable).
// Standard output and standard error go to files in the home's parent folder.
class Program {
 public:
  Program(const std::string& path, const TempHome& home,
          const std::map<std::string, std::string>& extra = {},
          const std::vector<std::string>& arguments = {});
  ~Program();
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  void Signal(int signal) const;
  // The exit status, or nothing when the program is still running after `timeout` (then it
  // is killed) or ended by a signal.
  std::optional<int> Wait(std::chrono::seconds timeout);
  std::string Stdout() const;
  std::string Stderr() const;

 private:
  pid_t pid_ = -1;
  std::filesystem::path out_;
  std::filesystem::path err_;
};

}  // namespace window_test
