/*
 * Keeps one sink per channel in a table behind a single mutex and sends each finished line to its
 * channel's sink, or to standard error when none is set.
 */
#include "base/log_sinks.hpp"

#include <array>
#include <cstdio>
#include <mutex>
#include <utility>

namespace base {
namespace {

std::mutex& SinksMutex() {
  static std::mutex mutex;
  return mutex;
}

// Guarded by SinksMutex(); an empty sink means standard error.
LogSink& SinkOf(LogChannel channel) {
  static std::array<LogSink, 3> sinks;
  return sinks[static_cast<size_t>(channel)];
}

void WriteToStandardError(std::string line) {
  line += '\n';
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

}  // namespace

LogSink SetLogSink(LogChannel channel, LogSink sink) {
  std::lock_guard lock(SinksMutex());
  std::swap(SinkOf(channel), sink);
  return sink;
}

void WriteLogLine(LogChannel channel, const std::string& line) {
  std::lock_guard lock(SinksMutex());
  // The sink runs with the lock held, so it must not log or set a sink itself: the mutex is not
  // recursive.
  if (const LogSink& sink = SinkOf(channel)) {
    sink(line);
    return;
  }
  WriteToStandardError(line);
}

}  // namespace base
