/*
 * Checks a sequence in two stages: the lead byte and continuation bits first, then the decoded
 * value, which shows what the bits alone cannot.
 */
#include "base/utf8.hpp"

namespace base {
namespace {

unsigned char ByteAt(std::string_view text, size_t i) {
  return static_cast<unsigned char>(text[i]);
}

size_t ExpectedLength(unsigned char lead) {
  if (lead < 0x80) return 1;
  // 0xc0 and 0xc1 are left out: they could only start overlong forms of ASCII.
  if (lead >= 0xc2 && lead <= 0xdf) return 2;
  if (lead >= 0xe0 && lead <= 0xef) return 3;
  if (lead >= 0xf0 && lead <= 0xf4) return 4;
  return 0;
}

}  // namespace

uint32_t DecodeUtf8(std::string_view text, size_t i, size_t length) {
  if (length == 1) return ByteAt(text, i);
  // The shift leaves the lead byte's payload: for length 3 the mask is 0x0f, so e2 82 ac gives
  // 0x20ac.
  uint32_t code = ByteAt(text, i) & (0x7f >> length);
  for (size_t k = 1; k < length; ++k) code = (code << 6) | (ByteAt(text, i + k) & 0x3f);
  return code;
}

size_t Utf8SequenceLength(std::string_view text, size_t i) {
  const size_t length = ExpectedLength(ByteAt(text, i));
  if (length == 0 || i + length > text.size()) return 0;
  if (length == 1) return 1;
  for (size_t k = 1; k < length; ++k) {
    if ((ByteAt(text, i + k) & 0xc0) != 0x80) return 0;
  }
  // Indexed by length: e0 80 80 decodes to 0, below 0x800, so it is overlong.
  static constexpr uint32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
  const uint32_t code = DecodeUtf8(text, i, length);
  if (code < kSmallest[length] || code > 0x10ffff) return 0;
  if (code >= 0xd800 && code <= 0xdfff) return 0;
  return length;
}

}  // namespace base
