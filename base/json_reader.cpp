/*
 * Scans JSON text strictly and hands out values as spans that point into it, so nothing is copied
 * until a string or an integer is decoded. CheckDocument refuses text that is too large, too deep
 * or malformed, then builds a repaired copy if a string holds broken UTF-8 or a lone surrogate
 * escape. The scanning helpers pass one position along and move it forward; brackets still open
 * sit in a vector, not on the call stack. ObjectMembers, ArrayElements and DecodeString need a
 * span that a scan accepted, because they index it without checking its form again. The text must
 * outlive its spans.
 */
#include "base/json_reader.hpp"

#include <algorithm>
#include <limits>

#include "base/ascii.hpp"
#include "base/utf8.hpp"

namespace base::json {
namespace {

// U+FFFD, the replacement character, in UTF-8.
constexpr std::string_view kReplacement = "\xef\xbf\xbd";

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

void SkipSpace(std::string_view text, size_t& pos) {
  while (pos < text.size() && IsSpace(text[pos])) ++pos;
}

// `pos` may equal the text's size but not pass it, or the subtraction would wrap around.
bool ScanHex4(std::string_view text, size_t pos) {
  if (text.size() - pos < 4) return false;
  for (size_t i = 0; i < 4; ++i) {
    if (base::HexDigitValue(text[pos + i]) < 0) return false;
  }
  return true;
}

// `pos` is on the opening quote; moves past the closing one.
bool ScanString(std::string_view text, size_t& pos) {
  for (++pos; pos < text.size(); ++pos) {
    const auto c = static_cast<unsigned char>(text[pos]);
    if (c == '"') {
      ++pos;
      return true;
    }
    // A raw control character must be escaped in JSON. Bytes from 0x80 up pass here unchecked;
    // CheckDocument and DecodeString deal with broken UTF-8.
    if (c < 0x20) return false;
    if (c != '\\') continue;
    if (++pos == text.size()) return false;
    switch (text[pos]) {
      case '"': case '\\': case '/': case 'b': case 'f': case 'n': case 'r': case 't': break;
      case 'u':
        if (!ScanHex4(text, pos + 1)) return false;
        // Stops on the last hex digit; the loop's own step moves past it.
        pos += 4;
        break;
      default: return false;
    }
  }
  return false;
}

bool ScanDigits(std::string_view text, size_t& pos) {
  const size_t start = pos;
  while (pos < text.size() && IsDigit(text[pos])) ++pos;
  return pos > start;
}

// A leading zero ends the integer part: of "01" only "0" is taken, and the "1" left over makes the
// caller fail, since no comma, bracket or end follows. Any character that starts no value also
// ends up here and fails for want of a digit.
bool ScanNumber(std::string_view text, size_t& pos) {
  if (text[pos] == '-') ++pos;
  if (pos < text.size() && text[pos] == '0') {
    ++pos;
  } else if (!ScanDigits(text, pos)) {
    return false;
  }
  if (pos < text.size() && text[pos] == '.') {
    ++pos;
    if (!ScanDigits(text, pos)) return false;
  }
  if (pos < text.size() && (text[pos] == 'e' || text[pos] == 'E')) {
    ++pos;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) ++pos;
    if (!ScanDigits(text, pos)) return false;
  }
  return true;
}

bool ScanWord(std::string_view text, size_t& pos, std::string_view word) {
  // Near the end substr gives a shorter piece, which cannot equal the word, so no length check is
  // needed.
  if (text.substr(pos, word.size()) != word) return false;
  pos += word.size();
  return true;
}

// A value that holds no other value; `kind` tells which from its first character.
bool ScanScalar(std::string_view text, size_t& pos, Kind& kind) {
  switch (text[pos]) {
    case '"': kind = Kind::String; return ScanString(text, pos);
    case 't': kind = Kind::Boolean; return ScanWord(text, pos, "true");
    case 'f': kind = Kind::Boolean; return ScanWord(text, pos, "false");
    case 'n': kind = Kind::Null; return ScanWord(text, pos, "null");
    default: kind = Kind::Number; return ScanNumber(text, pos);
  }
}

// The scanner's states between two tokens.
enum class Expect { Value, Key, AfterValue };

// Opens a container at `pos`: pushes its bracket, or closes it at once when it is empty.
Expect OpenContainer(std::string_view text, size_t& pos, std::vector<char>& open) {
  const char bracket = text[pos++];
  SkipSpace(text, pos);
  const char closing = bracket == '[' ? ']' : '}';
  // An empty container has to be closed here: once a value or key is expected, a closing bracket
  // is an error, which is also how "[1,]" is refused.
  if (pos < text.size() && text[pos] == closing) {
    ++pos;
    return Expect::AfterValue;
  }
  open.push_back(bracket);
  return bracket == '[' ? Expect::Value : Expect::Key;
}

// After a value inside a container: a comma goes on, the closing bracket ends it.
std::optional<Expect> NextAfterValue(std::string_view text, size_t& pos, std::vector<char>& open) {
  SkipSpace(text, pos);
  if (pos == text.size()) return std::nullopt;
  // Needs an open container; ScanValue's loop ends before it could call this with none.
  const bool inArray = open.back() == '[';
  if (text[pos] == ',') {
    ++pos;
    return inArray ? Expect::Value : Expect::Key;
  }
  if (text[pos] != (inArray ? ']' : '}')) return std::nullopt;
  ++pos;
  open.pop_back();
  return Expect::AfterValue;
}

bool ScanKey(std::string_view text, size_t& pos) {
  SkipSpace(text, pos);
  if (pos == text.size() || text[pos] != '"' || !ScanString(text, pos)) return false;
  SkipSpace(text, pos);
  if (pos == text.size() || text[pos] != ':') return false;
  ++pos;
  return true;
}

// The first character is enough only because the value has already been scanned; a digit or a
// minus falls to the default.
Kind KindOf(char first) {
  switch (first) {
    case '{': return Kind::Object;
    case '[': return Kind::Array;
    case '"': return Kind::String;
    case 't': case 'f': return Kind::Boolean;
    case 'n': return Kind::Null;
    default: return Kind::Number;
  }
}

// Only for digits that ScanHex4 has accepted: a negative digit value would turn into a huge number
// in the cast.
uint32_t ReadHex4(std::string_view text, size_t pos) {
  uint32_t value = 0;
  for (size_t i = 0; i < 4; ++i) {
    value = value * 16 + static_cast<uint32_t>(base::HexDigitValue(text[pos + i]));
  }
  return value;
}

// Splits the code into a lead byte and six-bit pieces: U+20AC becomes e2 82 ac. Callers keep lone
// surrogates out, as they have no valid UTF-8 form.
void AppendUtf8(std::string& out, uint32_t code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xc0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3f));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xe0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3f));
    out += static_cast<char>(0x80 | (code & 0x3f));
  } else {
    out += static_cast<char>(0xf0 | (code >> 18));
    out += static_cast<char>(0x80 | ((code >> 12) & 0x3f));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3f));
    out += static_cast<char>(0x80 | (code & 0x3f));
  }
}

bool IsHighSurrogate(uint32_t unit) { return unit >= 0xd800 && unit <= 0xdbff; }
bool IsLowSurrogate(uint32_t unit) { return unit >= 0xdc00 && unit <= 0xdfff; }

// `pos` is on the "u" of a \u escape; moves past the escape, or past the pair it starts.
void DecodeUnicodeEscape(std::string_view text, size_t& pos, std::string& out) {
  const uint32_t unit = ReadHex4(text, pos + 1);
  pos += 5;
  if (IsHighSurrogate(unit) && text.substr(pos, 2) == "\\u" && ScanHex4(text, pos + 2)) {
    const uint32_t low = ReadHex4(text, pos + 2);
    if (IsLowSurrogate(low)) {
      AppendUtf8(out, 0x10000 + ((unit - 0xd800) << 10) + (low - 0xdc00));
      pos += 6;
      return;
    }
  }
  if (IsHighSurrogate(unit) || IsLowSurrogate(unit)) out += kReplacement;
  else AppendUtf8(out, unit);
}

// `pos` is on the character after a backslash; moves past the escape.
void DecodeEscape(std::string_view text, size_t& pos, std::string& out) {
  switch (text[pos]) {
    case 'b': out += '\b'; break;
    case 'f': out += '\f'; break;
    case 'n': out += '\n'; break;
    case 'r': out += '\r'; break;
    case 't': out += '\t'; break;
    // Returns at once, as the position is already past the whole escape and the step below would
    // skip a character.
    case 'u': DecodeUnicodeEscape(text, pos, out); return;
    default: out += text[pos]; break;  // " \ /
  }
  ++pos;
}

}  // namespace

// Gives the part of a sentence after its subject, which `plural` makes agree. Limits are shown in
// whole units: 524288 bytes read "512 KiB", 2097152 read "2 MiB". No fault gives an empty text.
std::string FaultText(Fault fault, size_t maxBytes, bool plural) {
  const std::string is = plural ? "are" : "is";
  switch (fault) {
    case Fault::None: break;
    case Fault::TooLarge: {
      const bool mebibytes = maxBytes >= (size_t{1} << 20);
      return is + " larger than " + std::to_string(mebibytes ? maxBytes >> 20 : maxBytes >> 10) +
             (mebibytes ? " MiB" : " KiB");
    }
    case Fault::TooDeep: return std::string(plural ? "nest" : "nests") + " deeper than " + std::to_string(kMaxDepth) + " levels";
    case Fault::NotJson: return is + " not JSON";
  }
  return "";
}

// `repaired` stays empty when nothing had to be mended. The size is tested before any scanning,
// and that return leaves `stoppedAt` untouched; only NotJson reports a position, the other
// outcomes after the scan set it to 0.
Fault CheckDocument(std::string_view text, size_t maxBytes, std::string& repaired, size_t* stoppedAt) {
  repaired.clear();
  if (text.size() > maxBytes) return Fault::TooLarge;
  bool tooDeep = false;
  if (!ScanDocument(text, &tooDeep, stoppedAt)) {
    if (tooDeep && stoppedAt) *stoppedAt = 0;
    return tooDeep ? Fault::TooDeep : Fault::NotJson;
  }
  if (stoppedAt) *stoppedAt = 0;
  // The scan passed, so every backslash and every byte above ASCII is inside a string.
  size_t run = 0;
  // Copies the untouched text since the last repair, then the replacement, and sets `run` behind
  // the faulty piece.
  const auto repair = [&](size_t pos, size_t length, std::string_view with) {
    if (repaired.empty()) repaired.reserve(text.size() + 16);
    repaired.append(text.substr(run, pos - run));
    repaired.append(with);
    run = pos + length;
  };
  for (size_t pos = 0; pos < text.size();) {
    const auto byte = static_cast<unsigned char>(text[pos]);
    if (byte == '\\') {
      if (text[pos + 1] != 'u') {
        pos += 2;
        continue;
      }
      const uint32_t unit = ReadHex4(text, pos + 2);
      if (IsHighSurrogate(unit) && text.substr(pos + 6, 2) == "\\u" && ScanHex4(text, pos + 8) &&
          IsLowSurrogate(ReadHex4(text, pos + 8))) {
        pos += 12;
        continue;
      }
      // Replaced by an escape of the same six characters, so the text stays valid JSON. Only this
      // half is replaced; what follows is examined by itself.
      if (IsHighSurrogate(unit) || IsLowSurrogate(unit)) repair(pos, 6, "\\ufffd");
      pos += 6;
      continue;
    }
    if (byte < 0x80) {
      ++pos;
      continue;
    }
    const size_t length = base::Utf8SequenceLength(text, pos);
    if (length == 0) {
      repair(pos, 1, kReplacement);
      ++pos;
    } else {
      pos += length;
    }
  }
  // A repair always leaves `run` above 0, so 0 means that none was made.
  if (run > 0) repaired.append(text.substr(run));
  return Fault::None;
}

std::string_view KindName(Kind kind) {
  switch (kind) {
    case Kind::Null: return "null";
    case Kind::Boolean: return "boolean";
    case Kind::Number: return "number";
    case Kind::String: return "string";
    case Kind::Array: return "array";
    case Kind::Object: return "object";
  }
  return "value";
}

// Moves `pos` just past one value and leaves whatever follows to the caller; the span excludes the
// spaces around it. On failure `pos` stays where the scan stopped, which ScanDocument reports.
// `tooDeep` is only ever set to true, so the caller must clear it first.
std::optional<Span> ScanValue(std::string_view text, size_t& pos, bool* tooDeep) {
  SkipSpace(text, pos);
  if (pos == text.size()) return std::nullopt;
  const size_t start = pos;
  std::vector<char> open;
  Expect expect = Expect::Value;
  do {
    // After a key and its colon, control falls through to read the member's value in the same
    // round.
    if (expect == Expect::Key && !ScanKey(text, pos)) return std::nullopt;
    if (expect == Expect::AfterValue) {
      const auto next = NextAfterValue(text, pos, open);
      if (!next) return std::nullopt;
      expect = *next;
      continue;
    }
    SkipSpace(text, pos);
    if (pos == text.size()) return std::nullopt;
    if (text[pos] == '[' || text[pos] == '{') {
      // Tested before the bracket is opened, so even an empty container counts as a level.
      if (open.size() == kMaxDepth) {
        if (tooDeep) *tooDeep = true;
        return std::nullopt;
      }
      expect = OpenContainer(text, pos, open);
      continue;
    }
    Kind kind;
    if (!ScanScalar(text, pos, kind)) return std::nullopt;
    expect = Expect::AfterValue;
  } while (!open.empty() || expect != Expect::AfterValue);
  return Span{KindOf(text[start]), text.substr(start, pos - start)};
}

std::optional<Span> ScanDocument(std::string_view text, bool* tooDeep, size_t* stoppedAt) {
  size_t pos = 0;
  auto value = ScanValue(text, pos, tooDeep);
  SkipSpace(text, pos);
  // Counts from 1 and is held to the last byte: "[1,]" stops at index 3 and gives 4, while "[1"
  // runs off the end and gives 2. Empty text gives 1.
  if (stoppedAt) *stoppedAt = std::min(pos, text.size() == 0 ? 0 : text.size() - 1) + 1;
  if (!value || pos != text.size()) return std::nullopt;
  return value;
}

// Keeps the document's order and any duplicate keys. Keys are decoded, values stay spans, so going
// down a level scans the nested text again.
std::vector<std::pair<std::string, Span>> ObjectMembers(Span object) {
  std::vector<std::pair<std::string, Span>> members;
  const std::string_view text = object.text;
  size_t pos = 1;
  SkipSpace(text, pos);
  while (text[pos] != '}') {
    const auto key = ScanValue(text, pos);
    SkipSpace(text, pos);
    ++pos;  // the colon
    const auto value = ScanValue(text, pos);
    members.emplace_back(DecodeString(*key), *value);
    SkipSpace(text, pos);
    if (text[pos] == ',') ++pos;
    SkipSpace(text, pos);
  }
  return members;
}

// Takes commas as they come, since the earlier scan proved their places; the closing bracket
// inside the span ends the loop.
std::vector<Span> ArrayElements(Span array) {
  std::vector<Span> elements;
  const std::string_view text = array.text;
  size_t pos = 1;
  SkipSpace(text, pos);
  while (text[pos] != ']') {
    elements.push_back(*ScanValue(text, pos));
    SkipSpace(text, pos);
    if (text[pos] == ',') ++pos;
    SkipSpace(text, pos);
  }
  return elements;
}

// Copies runs of valid UTF-8 in one piece, so a long text costs one pass and no
// per-character appends.
std::string DecodeString(Span string) {
  // Drops the two quotes, which the span must include.
  const std::string_view text = string.text.substr(1, string.text.size() - 2);
  std::string out;
  out.reserve(text.size());
  size_t run = 0;
  for (size_t pos = 0; pos < text.size();) {
    const auto byte = static_cast<unsigned char>(text[pos]);
    if (byte < 0x80 && byte != '\\') {  // most bytes of most texts: no call, no decoding
      ++pos;
      continue;
    }
    // 0 stands for both cases that end a plain run: a backslash and a byte that starts no valid
    // sequence.
    const size_t length = byte == '\\' ? 0 : base::Utf8SequenceLength(text, pos);
    if (length != 0) {
      pos += length;
      continue;
    }
    out.append(text.substr(run, pos - run));
    if (text[pos] == '\\') {
      ++pos;
      DecodeEscape(text, pos, out);
    } else {
      out += kReplacement;
      ++pos;
    }
    run = pos;
  }
  out.append(text.substr(run));
  return out;
}

// Takes digits with an optional minus only: "1.0" and "1e3" give nothing, even though their values
// are whole.
std::optional<int64_t> PlainInt64(Span number) {
  std::string_view digits = number.text;
  const bool negative = !digits.empty() && digits.front() == '-';
  if (negative) digits.remove_prefix(1);
  if (digits.empty()) return std::nullopt;
  // Accumulate as a negative value: its range holds the magnitude of INT64_MIN.
  constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
  int64_t value = 0;
  for (const char c : digits) {
    if (!IsDigit(c)) return std::nullopt;
    const int digit = c - '0';
    // Division rounds toward zero, so this is the exact limit before the next step overflows: at
    // -922337203685477580 a digit 8 still fits and a 9 is refused.
    if (value < (kMin + digit) / 10) return std::nullopt;
    value = value * 10 - digit;
  }
  if (negative) return value;
  // 9223372036854775808 without a minus is one too many for int64_t, and negating it would
  // overflow.
  if (value == kMin) return std::nullopt;
  return -value;
}

}  // namespace base::json
