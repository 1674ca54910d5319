#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace support {

// The native side's levelled logger. Lines read `time=… level=… msg=…` and go to standard
// error unless a sink is set; every line is written under one lock.
enum class LogLevel { Panic, Fatal, Error, Warning, Info, Debug, Trace };

std::string_view LogLevelName(LogLevel level);

// Lines above the threshold are dropped. The default is Info.
void SetLogThreshold(LogLevel level);
LogLevel LogThreshold();

// Receives each finished line, without its trailing line feed. An empty function restores
// standard error. Returns the sink that was set before.
using LogSink = std::function<void(const std::string& line)>;
LogSink SetLogSink(LogSink sink);

void Log(LogLevel level, std::string_view message);
inline void LogError(std::string_view message) { Log(LogLevel::Error, message); }
inline void LogWarning(std::string_view message) { Log(LogLevel::Warning, message); }
inline void LogInfo(std::string_view message) { Log(LogLevel::Info, message); }
inline void LogDebug(std::string_view message) { Log(LogLevel::Debug, message); }

// `key=value` rendering of one value: bare when made only of ASCII letters, digits and
// - . / @ ^ + _, otherwise double-quoted with backslash escapes.
std::string FormatLogValue(std::string_view value);

// The local time of `seconds` since the epoch in RFC 3339 form, whole seconds and offset.
std::string FormatLogTime(long long seconds);

// Collects the lines written while it lives (for tests); restores the previous sink and
// threshold when it goes.
class LogCapture {
 public:
  explicit LogCapture(LogLevel threshold = LogLevel::Info);
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  std::vector<std::string> Lines() const;
  // The unquoted `msg` values of the captured lines at `level`, in order.
  std::vector<std::string> Messages(LogLevel level) const;
  // Every captured line as (level name, unquoted msg), in order.
  std::vector<std::pair<std::string, std::string>> Entries() const;

 private:
  struct Shared;
  std::shared_ptr<Shared> shared_;
  LogSink previousSink_;
  LogLevel previousThreshold_;
};

// The value of one `key=value` pair of a log line, unquoted; empty when the key is absent.
std::string LogLineValue(std::string_view line, std::string_view key);

}  // namespace support
