/*
 * Runs a program as a child process on a throwaway home folder and collects its exit status and
 * output. The constructor of Program prepares the environment and arguments, forks, and points the
 * child's output at two files beside the home. Wait then polls for the end, and the destructor
 * kills a child that is still there. Because the output goes to files, the child cannot stall on a
 * full pipe and its text can be read at any time. The TempHome has to outlive the Program, since
 * it removes the folder holding those files.
 */
#include "program.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <vector>

extern char** environ;

namespace window_test {
namespace {

// A file that cannot be opened gives an empty string, the same as an empty file.
std::string Slurp(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Order matters: the removals come first and `extra` last, so a test can put back a variable that
// was just removed, such as DBUS_SESSION_BUS_ADDRESS.
std::map<std::string, std::string> Environment(const TempHome& home,
                                               const std::map<std::string, std::string>& extra) {
  std::map<std::string, std::string> variables;
  for (char** entry = environ; *entry; ++entry) {
    const std::string text = *entry;
    // Only the first equals sign splits the entry: "A=b=c" becomes A with the value "b=c".
    const size_t equals = text.find('=');
    if (equals != std::string::npos) variables[text.substr(0, equals)] = text.substr(equals + 1);
  }
  for (const char* name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME",
                           "XDG_RUNTIME_DIR", "DBUS_SESSION_BUS_ADDRESS", "GSETTINGS_BACKEND"}) {
    variables.erase(name);
  }
  variables["HOME"] = home.Path().string();
  for (const auto& [name, value] : extra) {
    if (value.empty()) {
      variables.erase(name);
    } else {
      variables[name] = value;
    }
  }
  return variables;
}

}  // namespace

TempHome::TempHome() {
  // mkdtemp overwrites the XXXXXX in place, so pattern holds the real folder name afterwards.
  std::string pattern = (std::filesystem::temp_directory_path() / "tallowin-window-XXXXXX").string();
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  // The home sits one level down so that stdout.txt and stderr.txt stay outside it and a walk of
  // the home does not meet them.
  path_ = std::filesystem::path(pattern) / "home";
  std::filesystem::create_directory(path_);
}

TempHome::~TempHome() { std::filesystem::remove_all(path_.parent_path()); }

void TempHome::Write(const std::string& name, const std::string& content) const {
  const auto file = path_ / name;
  std::filesystem::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << content;
}

std::string TempHome::Read(const std::string& name) const { return Slurp(path_ / name); }

Program::Program(const std::string& path, const TempHome& home,
                 const std::map<std::string, std::string>& extra,
                 const std::vector<std::string>& arguments)
    : out_(home.Path().parent_path() / "stdout.txt"),
      err_(home.Path().parent_path() / "stderr.txt") {
  std::vector<std::string> texts;
  for (const auto& [name, value] : Environment(home, extra)) texts.push_back(name + "=" + value);
  std::vector<char*> envp;
  // These pointers refer into texts, which must be complete by now: a later push_back could move
  // the strings.
  for (std::string& text : texts) envp.push_back(text.data());
  envp.push_back(nullptr);

  const int out = open(out_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  const int err = open(err_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  std::vector<char*> argv{const_cast<char*>(path.c_str())};
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  pid_ = fork();
  if (pid_ == 0) {
    // After the fork the child makes only plain system calls. It leaves with _exit, so the
    // parent's exit handlers and copied output buffers are not run twice. Status 126 means the
    // set-up failed, 127 that the program could not be executed.
    if (dup2(out, STDOUT_FILENO) < 0 || dup2(err, STDERR_FILENO) < 0) _exit(126);
    if (chdir(home.Path().c_str()) != 0) _exit(126);
    execve(path.c_str(), argv.data(), envp.data());
    _exit(127);
  }
  close(out);
  close(err);
  if (pid_ < 0) throw std::runtime_error("fork failed");
}

Program::~Program() {
  // Wait sets pid_ to -1 once the child is collected. The test matters because kill would take -1
  // as every process it may signal.
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
}

void Program::Signal(int signal) const { kill(pid_, signal); }

std::optional<int> Program::Wait(std::chrono::seconds timeout) {
  for (const auto end = std::chrono::steady_clock::now() + timeout;
       std::chrono::steady_clock::now() < end;) {
    int status = 0;
    // WNOHANG makes waitpid return 0 at once while the child runs, which leads to the 20 ms pause
    // and another look.
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      if (WIFEXITED(status)) return WEXITSTATUS(status);
      return std::nullopt;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return std::nullopt;  // the destructor kills it
}

std::string Program::Stdout() const { return Slurp(out_); }
std::string Program::Stderr() const { return Slurp(err_); }

}  // namespace window_test
