#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// A strict reader for the bridge's call messages. It never builds a tree: ScanValue checks
// one JSON value and hands back its raw text, keeping the open brackets in a heap vector, so
// any depth of nesting costs memory, never stack.
namespace shell::bridge::json {

enum class Kind { Null, Boolean, Number, String, Array, Object };

// "null", "boolean", "number", "string", "array", "object".
std::string_view KindName(Kind kind);

// One whole JSON value as it stands in the text.
struct Span {
  Kind kind = Kind::Null;
  std::string_view text;
};

// Checks the JSON value that starts at `pos` (after white space) and moves `pos` past it.
// nullopt on a syntax error. Strings may hold any bytes but raw control characters; their
// UTF-8 is repaired by DecodeString.
std::optional<Span> ScanValue(std::string_view text, size_t& pos);

// The whole text as one value, white space around it allowed, nothing else.
std::optional<Span> ScanDocument(std::string_view text);

// The members of an object (in order; keys decoded) and the elements of an array.
std::vector<std::pair<std::string, Span>> ObjectMembers(Span object);
std::vector<Span> ArrayElements(Span array);

// The text of a string span with its escapes decoded; bytes that are not valid UTF-8 and
// escaped lone surrogates become U+FFFD.
std::string DecodeString(Span string);

// A number span written as a plain integer (optional minus, digits, no fraction, no
// exponent) within the signed 64-bit range; nullopt otherwise.
std::optional<int64_t> PlainInt64(Span number);

}  // namespace shell::bridge::json
