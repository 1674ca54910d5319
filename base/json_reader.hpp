#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The one reader of JSON from outside (the bridge's call messages, the page's requests, files,
// imported documents). It never builds a tree: ScanValue checks one JSON value and hands back
// its raw text, keeping the open brackets in a heap vector, and refuses nesting past a limit,
// so that what reads the value afterwards (a tree, a copy, a dump) never recurses deeply.
// json_tree.hpp builds a tree from text this reader has passed.
namespace base::json {

// The deepest nesting read: an object or array inside 63 others.
inline constexpr size_t kMaxDepth = 64;

// The size limits of each kind of input.
inline constexpr size_t kRequestBytes = size_t{1} << 20;     // a request, an entry, choices, settings
inline constexpr size_t kDocumentBytes = size_t{512} << 20;  // an imported document

// Why a text was not read.
enum class Fault { None, TooLarge, TooDeep, NotJson };

// The fault in words, to follow "it": "is larger than 1 MiB", "nests deeper than 64 levels",
// "is not JSON"; to follow "they" when `plural` ("are larger ...").
std::string FaultText(Fault fault, size_t maxBytes, bool plural = false);

// Checks `text` as one JSON document of at most `maxBytes` and kMaxDepth levels, and gives in
// `repaired` the text with every byte that is not part of valid UTF-8 and every escaped lone
// surrogate (\ud800) written as U+FFFD, or leaves `repaired` empty when the text needs none.
// On a syntax error `stoppedAt` (when given) is the 1-based byte where the text went wrong.
Fault CheckDocument(std::string_view text, size_t maxBytes, std::string& repaired, size_t* stoppedAt = nullptr);

enum class Kind { Null, Boolean, Number, String, Array, Object };

// "null", "boolean", "number", "string", "array", "object".
std::string_view KindName(Kind kind);

// One whole JSON value as it stands in the text.
struct Span {
  Kind kind = Kind::Null;
  std::string_view text;
};

// Checks the JSON value that starts at `pos` (after white space) and moves `pos` past it.
// nullopt on a syntax error or on nesting deeper than kMaxDepth (then `tooDeep` is set).
// Strings may hold any bytes but raw control characters; their UTF-8 is repaired by
// DecodeString.
std::optional<Span> ScanValue(std::string_view text, size_t& pos, bool* tooDeep = nullptr);

// The whole text as one value, white space around it allowed, nothing else.
std::optional<Span> ScanDocument(std::string_view text, bool* tooDeep = nullptr, size_t* stoppedAt = nullptr);

// The members of an object (in order; keys decoded) and the elements of an array.
std::vector<std::pair<std::string, Span>> ObjectMembers(Span object);
std::vector<Span> ArrayElements(Span array);

// The text of a string span with its escapes decoded; bytes that are not valid UTF-8 and
// escaped lone surrogates become U+FFFD.
std::string DecodeString(Span string);

// A number span written as a plain integer (optional minus, digits, no fraction, no
// exponent) within the signed 64-bit range; nullopt otherwise.
std::optional<int64_t> PlainInt64(Span number);

}  // namespace base::json
