/*
 * Builds each line whole, tag first, and hands it to the sink in one call; Fatal goes through the
 * same Write before exiting.
 */
#include "base/tagged_log.hpp"

#include <cstdlib>
#include <string>

#include "base/log_sinks.hpp"

namespace base::tagged_log {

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
  // Severity falls as the value rises: Warning (2) is above Error (1), so it is dropped.
  if (level > kThreshold) return;
  std::string line;
  line.reserve(Tag(level).size() + message.size());
  line.append(Tag(level)).append(message);
  WriteLogLine(LogChannel::Tagged, line);
}

void Fatal(std::string_view message) {
  Write(Level::Fatal, message);
  std::exit(1);
}

}  // namespace base::tagged_log
