/*
 * Captures log lines for tests and takes them apart again. A LineCapture replaces the sink of one
 * channel while it lives and puts the old one back at its end; LogCapture also sets the log
 * threshold for that time. Entries reads the level and message out of each line with LogLineValue,
 * and Messages filters those by level.
 */
#include "tests/support/log_capture.hpp"

#include <mutex>

#include "base/ascii.hpp"

namespace test_support {
namespace {

char UnescapedChar(char c) {
  switch (c) {
    case 'a': return '\a';
    case 'b': return '\b';
    case 'f': return '\f';
    case 'n': return '\n';
    case 'r': return '\r';
    case 't': return '\t';
    case 'v': return '\v';
    // Covers the quote and the backslash, which stand for themselves after a backslash.
    default: return c;
  }
}

// Reads the quoted value starting at `text[0] == '"'`.
std::string Unquote(std::string_view text) {
  std::string out;
  for (size_t i = 1; i < text.size() && text[i] != '"'; ++i) {
    // A backslash at the very end has nothing to escape and is kept.
    if (text[i] != '\\' || i + 1 >= text.size()) {
      out += text[i];
      continue;
    }
    const char escape = text[++i];
    if (escape == 'x' && i + 2 < text.size()) {
      // Two hex digits make one byte: "\x41" gives 4 * 16 + 1 = 65, "A".
      out += static_cast<char>(base::HexDigitValue(text[i + 1]) * 16 +
                               base::HexDigitValue(text[i + 2]));
      i += 2;
    } else {
      out += UnescapedChar(escape);
    }
  }
  return out;
}

}  // namespace

// Held by both the capture and its sink function, so a sink still running on another thread keeps
// its mutex and list after the capture is gone.
struct LineCapture::Shared {
  std::mutex mutex;
  std::vector<std::string> lines;
};

LineCapture::LineCapture(base::LogChannel channel)
    : shared_(std::make_shared<Shared>()), channel_(channel) {
  previousSink_ = base::SetLogSink(channel, [shared = shared_](const std::string& line) {
    std::lock_guard lock(shared->mutex);
    shared->lines.push_back(line);
  });
}

LineCapture::~LineCapture() { base::SetLogSink(channel_, std::move(previousSink_)); }

std::vector<std::string> LineCapture::Lines() const {
  // Returns a copy made under the lock, as other threads may still add lines.
  std::lock_guard lock(shared_->mutex);
  return shared_->lines;
}

LogCapture::LogCapture(base::LogLevel threshold) : previousThreshold_(base::LogThreshold()) {
  base::SetLogThreshold(threshold);
}

LogCapture::~LogCapture() { base::SetLogThreshold(previousThreshold_); }

std::vector<std::string> LogCapture::Messages(base::LogLevel level) const {
  std::vector<std::string> messages;
  for (const auto& [name, message] : Entries()) {
    if (name == base::LogLevelName(level)) messages.push_back(message);
  }
  return messages;
}

std::vector<std::pair<std::string, std::string>> LogCapture::Entries() const {
  std::vector<std::pair<std::string, std::string>> entries;
  for (const std::string& line : Lines()) {
    entries.emplace_back(LogLineValue(line, "level"), LogLineValue(line, "msg"));
  }
  return entries;
}

std::vector<std::string> TaggedLogCapture::Lines() const {
  std::vector<std::string> lines = lines_.Lines();
  // The captured lines have no line break at the end, so it is added for comparison with the full
  // text.
  for (std::string& line : lines) line += '\n';
  return lines;
}

std::string LogLineValue(std::string_view line, std::string_view key) {
  const std::string prefix = std::string(key) + "=";
  for (size_t start = 0; start < line.size();) {
    // A key counts only at the start of the line or after a space, so "level" does not match
    // inside "sublevel=1".
    if (line.substr(start, prefix.size()) == prefix) {
      const std::string_view value = line.substr(start + prefix.size());
      if (!value.empty() && value[0] == '"') return Unquote(value);
      // An unquoted value ends at the next space or at the end of the line.
      return std::string(value.substr(0, value.find(' ')));
    }
    start = line.find(' ', start);
    if (start == std::string_view::npos) break;
    ++start;
  }
  return {};
}

}  // namespace test_support
