/*
 * Drops messages above a threshold, renders the rest as one line of key=value pairs and hands it
 * to the Levelled channel of the log sinks. The time and the message pass through the same
 * formatter, which quotes whatever is not a plain word, so a line feed in a message comes out as
 * an escape. The threshold is the only state kept here, atomic because threads may read it while
 * another sets it.
 */
#include "base/log.hpp"

#include "base/local_time.hpp"
#include "base/log_sinks.hpp"
#include "base/utf8.hpp"

#include <array>
#include <atomic>
#include <cstdio>
#include <ctime>

namespace base {
namespace {

// A static inside the function is set up on first use, so logging also works while other globals
// are still being constructed.
std::atomic<LogLevel>& CurrentThreshold() {
  static std::atomic<LogLevel> threshold = LogLevel::Info;
  return threshold;
}

bool IsBareChar(unsigned char c) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  switch (c) {
    case '-': case '.': case '/': case '@': case '^': case '+': case '_': return true;
    default: return false;
  }
}

void AppendHexByte(std::string& out, unsigned char c) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += "\\x";
  out += kHex[c >> 4];
  out += kHex[c & 0xf];
}

void AppendQuotedByte(std::string& out, unsigned char c) {
  switch (c) {
    case '"': out += "\\\""; return;
    case '\\': out += "\\\\"; return;
    case '\a': out += "\\a"; return;
    case '\b': out += "\\b"; return;
    case '\f': out += "\\f"; return;
    case '\n': out += "\\n"; return;
    case '\r': out += "\\r"; return;
    case '\t': out += "\\t"; return;
    case '\v': out += "\\v"; return;
    default: break;
  }
  if (c < 0x20 || c == 0x7f) AppendHexByte(out, c);
  else out += static_cast<char>(c);
}

// Valid multi-byte sequences are copied whole. A byte that starts none is written in hex (0xff
// becomes \xff), and reading resumes at the very next byte.
std::string Quote(std::string_view value) {
  std::string out = "\"";
  for (size_t i = 0; i < value.size();) {
    const auto c = static_cast<unsigned char>(value[i]);
    if (c < 0x80) {
      AppendQuotedByte(out, c);
      ++i;
    } else if (size_t length = Utf8SequenceLength(value, i); length > 0) {
      out.append(value.substr(i, length));
      i += length;
    } else {
      AppendHexByte(out, c);
      ++i;
    }
  }
  out += '"';
  return out;
}

std::string FormatLine(LogLevel level, std::string_view message) {
  std::string line = "time=";
  line += FormatLogValue(FormatLogTime(static_cast<long long>(std::time(nullptr))));
  line += " level=";
  line += LogLevelName(level);
  line += " msg=";
  line += FormatLogValue(message);
  return line;
}

}  // namespace

std::string_view LogLevelName(LogLevel level) {
  // Indexed by the enumerator's value, so the names must keep the order of LogLevel.
  static constexpr std::array<std::string_view, 7> kNames = {
      "panic", "fatal", "error", "warning", "info", "debug", "trace"};
  return kNames[static_cast<size_t>(level)];
}

void SetLogThreshold(LogLevel level) { CurrentThreshold() = level; }

LogLevel LogThreshold() { return CurrentThreshold(); }

void Log(LogLevel level, std::string_view message) {
  // Values grow from Panic to Trace: at the default Info (4), Debug (5) is dropped and Warning (3)
  // goes out.
  if (level > LogThreshold()) return;
  WriteLogLine(LogChannel::Levelled, FormatLine(level, message));
}

std::string FormatLogValue(std::string_view value) {
  for (char c : value) {
    if (!IsBareChar(static_cast<unsigned char>(c))) return Quote(value);
  }
  return std::string(value);
}

std::string FormatLogTime(long long seconds) {
  const LocalTime local = LocalTimeAt(static_cast<std::time_t>(seconds));
  char text[64];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local.fields);
  std::string out = text;
  const long offset = local.utcOffsetSeconds;
  if (offset == 0) return out + "Z";
  // The sign is printed apart, so hours and minutes come from the magnitude: -12600 seconds gives
  // -03:30.
  const long magnitude = offset < 0 ? -offset : offset;
  std::snprintf(text, sizeof text, "%c%02ld:%02ld", offset < 0 ? '-' : '+', magnitude / 3600,
                (magnitude % 3600) / 60);
  return out + text;
}

}  // namespace base
