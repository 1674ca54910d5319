/*
 * Builds each line in full, then hands it to the current writer under one mutex, which also guards
 * replacing the writer.
 */
#include "shell/common/log.hpp"

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>

namespace shell::log {
namespace {

std::mutex& LogMutex() {
  static std::mutex mutex;
  return mutex;
}

void WriteToStandardError(std::string_view line) {
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

LineWriter& CurrentWriter() {
  // A function-local static is set up on first use, so logging works even during static
  // initialisation.
  static LineWriter writer = WriteToStandardError;
  return writer;
}

}  // namespace

std::string_view Tag(Level level) {
  switch (level) {
    case Level::Fatal: return "FAT | ";
    case Level::Error: return "ERR | ";
    case Level::Warning: return "WRN | ";
    case Level::Info: return "INF | ";
    case Level::Debug: return "DBG | ";
  }
  return "ERR | ";
}

void Write(Level level, std::string_view message) {
  // Levels are declared from most to least severe, so a greater value matters less.
  if (level > kThreshold) return;
  std::string line;
  line.reserve(Tag(level).size() + message.size() + 1);
  line.append(Tag(level)).append(message).push_back('\n');
  std::lock_guard lock(LogMutex());
  // The writer runs with the mutex held, so it must not log or replace the writer itself.
  CurrentWriter()(line);
}

void Fatal(std::string_view message) {
  Write(Level::Fatal, message);
  std::exit(1);
}

LineWriter ReplaceLineWriter(LineWriter writer) {
  std::lock_guard lock(LogMutex());
  LineWriter previous = std::move(CurrentWriter());
  CurrentWriter() = writer ? std::move(writer) : LineWriter(WriteToStandardError);
  return previous;
}

}  // namespace shell::log
