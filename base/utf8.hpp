#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace base {

// Length of the valid UTF-8 sequence that starts at `text[i]` (1 for ASCII), or 0 when the
// byte there starts none: stray continuation bytes, overlong forms, surrogates, values past
// U+10FFFF and sequences cut short.
size_t Utf8SequenceLength(std::string_view text, size_t i);

// The code point of the valid sequence of `length` bytes at `text[i]`.
uint32_t DecodeUtf8(std::string_view text, size_t i, size_t length);

}  // namespace base
