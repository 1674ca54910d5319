/*
 * Rewrites JSON text in one pass so that the parser accepts it. The pass tracks whether it is
 * inside a string and hands escapes and numbers to helpers, which append their output and return
 * how many input bytes they used.
 */
#include "backend/debt/json_text.hpp"

#include <charconv>
#include <optional>

#include "base/json_string.hpp"

namespace debt {
namespace {

bool IsHexDigit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// The code unit of a \uXXXX escape at `text[i]`, if one is there.
std::optional<unsigned> UnicodeEscapeAt(std::string_view text, size_t i) {
  // The length test comes first, so an index at or past the end is never read; CopyEscape relies
  // on this when it looks six bytes ahead.
  if (i + 6 > text.size() || text[i] != '\\' || text[i + 1] != 'u') return std::nullopt;
  unsigned unit = 0;
  for (size_t k = i + 2; k < i + 6; ++k) {
    if (!IsHexDigit(text[k])) return std::nullopt;
    const char c = text[k];
    // Setting bit 0x20 lowercases a letter, so 'E' and 'e' both give 14, and 00E9 adds up to 14 *
    // 16 + 9 = 233.
    unit = unit * 16 + static_cast<unsigned>(c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10);
  }
  return unit;
}

bool IsHighSurrogate(unsigned unit) { return unit >= 0xd800 && unit <= 0xdbff; }
bool IsLowSurrogate(unsigned unit) { return unit >= 0xdc00 && unit <= 0xdfff; }

// Copies the escape at `text[i]` (a backslash inside a string) and returns its length.
size_t CopyEscape(std::string_view text, size_t i, std::string& out) {
  const std::optional<unsigned> unit = UnicodeEscapeAt(text, i);
  if (!unit || (!IsHighSurrogate(*unit) && !IsLowSurrogate(*unit))) {
    const size_t length = std::min<size_t>(2, text.size() - i);
    out.append(text.substr(i, length));
    return length;
  }
  if (IsHighSurrogate(*unit)) {
    const std::optional<unsigned> next = UnicodeEscapeAt(text, i + 6);
    if (next && IsLowSurrogate(*next)) {
      out.append(text.substr(i, 12));
      return 12;
    }
  }
  out += "\\ufffd";
  return 6;
}

bool IsNumberChar(char c) {
  return (c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.' || c == 'e' || c == 'E';
}

// Copies the number token at `text[i]` (outside strings) and returns its length.
size_t CopyNumber(std::string_view text, size_t i, std::string& out) {
  size_t end = i;
  while (end < text.size() && IsNumberChar(text[end])) ++end;
  const std::string_view token = text.substr(i, end - i);
  double value = 0;
  const auto parsed = std::from_chars(token.data(), token.data() + token.size(), value);
  // 1e400 becomes 0.0, with the decimal point so that an integer field still reports a mismatch.
  if (parsed.ec == std::errc::result_out_of_range) out += "0.0";
  else out.append(token);
  return end - i;
}

}  // namespace

std::string PrepareJsonText(std::string_view text) {
  const std::string valid = base::ToValidUtf8(text);
  std::string out;
  out.reserve(valid.size());
  bool inString = false;
  for (size_t i = 0; i < valid.size();) {
    const char c = valid[i];
    if (inString && c == '\\') {
      i += CopyEscape(valid, i, out);
      continue;
    }
    if (!inString && (c == '-' || (c >= '0' && c <= '9'))) {
      i += CopyNumber(valid, i, out);
      continue;
    }
    if (c == '"') inString = !inString;
    out += c;
    ++i;
  }
  return out;
}

}  // namespace debt
