/*
 * Reads entity tag lists and Range headers for requests on one representation. Both kinds of list
 * are split by ListMembers, which yields views into the header text, so that text must outlive
 * them. ReadRange turns the members into offsets and lengths, and falls back to the whole
 * representation as soon as one is malformed or the sum grows too large.
 */
#include "shell/server/conditional_get.hpp"

#include <limits>

#include "base/ascii.hpp"

namespace shell::server {
namespace {

std::string_view Trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// The comma-separated members of a list header, outside quoted strings, trimmed.
std::vector<std::string_view> ListMembers(std::string_view list) {
  std::vector<std::string_view> members;
  bool quoted = false;
  size_t start = 0;
  // Runs one step past the last character so that the final member, which no comma follows, is
  // stored too.
  for (size_t i = 0; i <= list.size(); ++i) {
    // A comma inside quotes belongs to the tag: "a,b", "c" gives two members.
    if (i < list.size() && list[i] == '"') quoted = !quoted;
    if (i == list.size() || (list[i] == ',' && !quoted)) {
      const auto member = Trim(list.substr(start, i - start));
      if (!member.empty()) members.push_back(member);
      start = i + 1;
    }
  }
  return members;
}

constexpr size_t kHuge = std::numeric_limits<size_t>::max();

// Decimal digits only; a value past the size_t range saturates.
std::optional<size_t> ReadPosition(std::string_view digits) {
  if (digits.empty()) return std::nullopt;
  size_t value = 0;
  for (const char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    const size_t digit = static_cast<size_t>(c - '0');
    // Tests before multiplying, so the result cannot wrap; once value is kHuge it stays there for
    // the remaining digits.
    value = value > (kHuge - digit) / 10 ? kHuge : value * 10 + digit;
  }
  return value;
}

// One byte range of a Range header; nullopt when it is not valid syntax. A valid range that lies outside the
// representation gives a range of length 0.
std::optional<ByteRange> ReadByteRange(std::string_view text, size_t size) {
  const size_t dash = text.find('-');
  if (dash == std::string_view::npos) return std::nullopt;
  const auto firstText = Trim(text.substr(0, dash));
  const auto lastText = Trim(text.substr(dash + 1));
  if (firstText.empty()) {  // suffix range: the last N bytes
    const auto suffix = ReadPosition(lastText);
    if (!suffix) return std::nullopt;
    // With size 1000, -200 gives offset 800 and length 200; -5000 is cut to all 1000 bytes.
    const size_t length = std::min(*suffix, size);
    return ByteRange{size - length, length};
  }
  const auto first = ReadPosition(firstText);
  if (!first) return std::nullopt;
  size_t last = kHuge;
  if (!lastText.empty()) {
    const auto parsed = ReadPosition(lastText);
    if (!parsed || *parsed < *first) return std::nullopt;
    last = *parsed;
  }
  if (*first >= size) return ByteRange{size, 0};
  // With size 1000, 900- has last at kHuge, cut to 999, and so length 100. size is above first
  // here, so size - 1 cannot wrap.
  return ByteRange{*first, std::min(last, size - 1) - *first + 1};
}

}  // namespace

std::optional<std::string_view> HeaderValue(const Request& request, std::string_view name) {
  for (const auto& [key, value] : request.headers) {
    if (base::EqualIgnoringAsciiCase(key, name)) return std::string_view(value);
  }
  return std::nullopt;
}

bool EntityTagListMatches(std::string_view list, std::string_view etag, bool strongComparison) {
  if (Trim(list) == "*") return true;
  for (auto member : ListMembers(list)) {
    const bool weak = member.starts_with("W/");
    if (weak) {
      if (strongComparison) continue;
      member.remove_prefix(2);
    }
    if (member == etag) return true;
  }
  return false;
}

RangeRequest ReadRange(std::string_view header, size_t size) {
  const size_t equals = header.find('=');
  if (equals == std::string_view::npos ||
      !base::EqualIgnoringAsciiCase(Trim(header.substr(0, equals)), "bytes")) {
    return {};
  }
  const auto members = ListMembers(header.substr(equals + 1));
  if (members.empty()) return {};
  RangeRequest request;
  size_t total = 0;
  for (const auto member : members) {
    const auto range = ReadByteRange(member, size);
    if (!range) return {};
    // A range outside the representation is skipped, not refused: 0-99,5000- with size 1000 still
    // yields the first range.
    if (range->length == 0) continue;
    total += range->length;
    // With size 1000, 0-599,500-999 adds up to 1100 and so asks for the whole.
    if (total > size) return {};
    request.ranges.push_back(*range);
  }
  request.kind = request.ranges.empty() ? RangeRequest::Kind::Unsatisfiable : RangeRequest::Kind::Partial;
  return request;
}

}  // namespace shell::server
