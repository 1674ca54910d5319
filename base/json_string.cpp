#include "base/json_string.hpp"

#include "base/utf8.hpp"

namespace base {
namespace {

constexpr std::string_view kReplacement = "\xef\xbf\xbd";

void AppendUnicodeEscape(std::string& out, uint32_t code) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += "\\u";
  for (int shift = 12; shift >= 0; shift -= 4) out += kHex[(code >> shift) & 0xf];
}

void AppendAsciiChar(std::string& out, char c) {
  switch (c) {
    case '"': out += "\\\""; return;
    case '\\': out += "\\\\"; return;
    case '\b': out += "\\b"; return;
    case '\f': out += "\\f"; return;
    case '\n': out += "\\n"; return;
    case '\r': out += "\\r"; return;
    case '\t': out += "\\t"; return;
    case '<': case '>': case '&': AppendUnicodeEscape(out, static_cast<uint32_t>(c)); return;
    default: break;
  }
  if (static_cast<unsigned char>(c) < 0x20) AppendUnicodeEscape(out, static_cast<uint32_t>(c));
  else out += c;
}

bool PlainAscii(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return byte >= 0x20 && byte < 0x80 && c != '"' && c != '\\' && c != '<' && c != '>' && c != '&';
}

// A multi-byte sequence that stands in a JSON string literal as it is: any valid UTF-8
// sequence but the two line separators (single bytes are PlainAscii's to judge).
bool CopiedAsIs(std::string_view text, size_t i, size_t length) {
  if (length < 2) return false;
  const uint32_t code = DecodeUtf8(text, i, length);
  return code != 0x2028 && code != 0x2029;
}

}  // namespace

// Copies runs of unchanged bytes in one piece, so a long text costs one pass and no
// per-character appends.
void AppendJsonString(std::string& out, std::string_view text) {
  out.reserve(out.size() + text.size() + text.size() / 8 + 2);  // room for a few escapes
  out += '"';
  size_t run = 0;
  for (size_t i = 0; i < text.size();) {
    if (PlainAscii(text[i])) {  // most bytes of most texts: no call, no decoding
      ++i;
      continue;
    }
    const size_t length = Utf8SequenceLength(text, i);
    if (CopiedAsIs(text, i, length)) {
      i += length;
      continue;
    }
    out.append(text.substr(run, i - run));
    if (length == 0) out += kReplacement;
    else if (length == 1) AppendAsciiChar(out, text[i]);
    else AppendUnicodeEscape(out, DecodeUtf8(text, i, length));
    i += length == 0 ? 1 : length;
    run = i;
  }
  out.append(text.substr(run));
  out += '"';
}

std::string ToValidUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    const size_t length = Utf8SequenceLength(text, i);
    if (length == 0) {
      out += kReplacement;
      ++i;
    } else {
      out.append(text.substr(i, length));
      i += length;
    }
  }
  return out;
}

namespace {

std::string WithThousands(size_t count) {
  std::string digits = std::to_string(count);
  for (size_t at = digits.size(); at > 3; at -= 3) digits.insert(at - 3, ",");
  return digits;
}

}  // namespace

std::string QuotedForRefusal(std::string_view text) {
  constexpr size_t kShown = 80;
  size_t characters = 0;
  size_t cut = text.size();
  for (size_t i = 0; i < text.size();) {
    if (characters == kShown && cut == text.size()) cut = i;
    const size_t length = Utf8SequenceLength(text, i);
    i += length == 0 ? 1 : length;
    ++characters;
  }
  std::string out;
  if (characters <= kShown) {
    AppendJsonString(out, text);
    return out;
  }
  AppendJsonString(out, text.substr(0, cut));
  out.insert(out.size() - 1, "...");
  return out + " (" + WithThousands(characters) + " characters)";
}

}  // namespace base
