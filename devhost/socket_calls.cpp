/*
 * Rebuilds a call message from a binary frame whose longest argument travels unescaped. The two
 * lengths cut the frame into three pieces, and only the middle one is written as a JSON string.
 * For example, R5:2:{"a":hi} becomes {"a":"hi"}.
 */
#include "devhost/socket_calls.hpp"

#include <charconv>

#include "base/json_string.hpp"

namespace devhost {
namespace {

// A decimal length ended by ':' at the front of `rest`, which it then leaves.
std::optional<size_t> TakeLength(std::string_view& rest) {
  const size_t colon = rest.find(':');
  // Twenty digits are enough for the largest 64-bit size.
  if (colon == 0 || colon == std::string_view::npos || colon > 20) return std::nullopt;
  size_t value = 0;
  const auto [end, error] = std::from_chars(rest.data(), rest.data() + colon, value);
  if (error != std::errc() || end != rest.data() + colon) return std::nullopt;
  rest.remove_prefix(colon + 1);
  return value;
}

}  // namespace

std::optional<std::string> SplicedCallMessage(std::string_view frame, std::string& whyNot) {
  if (frame.empty() || frame.front() != kSplicedCallMark) {
    whyNot = "not a spliced call frame";
    return std::nullopt;
  }
  std::string_view rest = frame.substr(1);
  const std::optional<size_t> prefixSize = TakeLength(rest);
  // TakeLength moves rest forward, so the second length can be read only after the first
  // succeeded.
  const std::optional<size_t> argumentSize = prefixSize ? TakeLength(rest) : std::nullopt;
  if (!prefixSize || !argumentSize) {
    whyNot = "a spliced call frame without its two lengths";
    return std::nullopt;
  }
  // Subtracting avoids a sum that could overflow: with 10 bytes left and a prefix of 4, an
  // argument of 7 exceeds 6 and is refused.
  if (*prefixSize > rest.size() || *argumentSize > rest.size() - *prefixSize) {
    whyNot = "a spliced call frame shorter than its lengths";
    return std::nullopt;
  }
  const std::string_view prefix = rest.substr(0, *prefixSize);
  const std::string_view argument = rest.substr(*prefixSize, *argumentSize);
  const std::string_view suffix = rest.substr(*prefixSize + *argumentSize);
  std::string message;
  // Leaves room for the two quotes and some escapes; more escapes merely make the string grow.
  message.reserve(prefix.size() + argument.size() + argument.size() / 8 + suffix.size() + 2);
  message += prefix;
  base::AppendJsonString(message, argument);
  message += suffix;
  return message;
}

}  // namespace devhost
