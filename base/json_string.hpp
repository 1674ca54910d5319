#pragma once

#include <string>
#include <string_view>

namespace base {

// Appends `text` as a JSON string literal: the usual escapes, plus \u003c \u003e \u0026 for
// < > &, \u2028 and \u2029 for the line and paragraph separators; every byte that is not
// part of valid UTF-8 is written as U+FFFD.
void AppendJsonString(std::string& out, std::string_view text);

// `text` with every byte that is not part of valid UTF-8 replaced by U+FFFD.
std::string ToValidUtf8(std::string_view text);

// `text` as a refusal quotes what it refuses: as a JSON string literal, and when it is longer
// than 80 characters its first 80 and the count: "22222222..." (1,048,576 characters).
std::string QuotedForRefusal(std::string_view text);

}  // namespace base
