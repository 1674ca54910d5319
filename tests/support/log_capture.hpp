#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/log.hpp"
#include "base/log_sinks.hpp"

namespace test_support {

// Collects the lines of one log channel while it lives; puts the previous sink back when it
// goes.
class LineCapture {
 public:
  explicit LineCapture(base::LogChannel channel);
  ~LineCapture();
  LineCapture(const LineCapture&) = delete;
  LineCapture& operator=(const LineCapture&) = delete;

  // The lines in the order written, without their line feeds.
  std::vector<std::string> Lines() const;

 private:
  struct Shared;
  std::shared_ptr<Shared> shared_;
  base::LogChannel channel_;
  base::LogSink previousSink_;
};

// Collects the levelled logger's lines at `threshold` while it lives; restores the previous
// sink and threshold when it goes.
class LogCapture {
 public:
  explicit LogCapture(base::LogLevel threshold = base::LogLevel::Info);
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  std::vector<std::string> Lines() const { return lines_.Lines(); }
  // The unquoted `msg` values of the captured lines at `level`, in order.
  std::vector<std::string> Messages(base::LogLevel level) const;
  // Every captured line as (level name, unquoted msg), in order.
  std::vector<std::pair<std::string, std::string>> Entries() const;

 private:
  LineCapture lines_{base::LogChannel::Levelled};
  base::LogLevel previousThreshold_;
};

// Collects the tagged log's lines while it lives, each as standard error shows it (with its
// line feed).
class TaggedLogCapture {
 public:
  std::vector<std::string> Lines() const;

 private:
  LineCapture lines_{base::LogChannel::Tagged};
};

// The value of one `key=value` pair of a log line, unquoted; empty when the key is absent.
std::string LogLineValue(std::string_view line, std::string_view key);

}  // namespace test_support
