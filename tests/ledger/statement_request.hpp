/*
 * Encodes bytes as padded base64, so a test can hand over a statement file the way a request
 * carries it.
 */
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// A statement file's bytes as the page sends them: base64, with padding.
inline std::string Base64(std::string_view bytes) {
  static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  size_t at = 0;
  for (; at + 2 < bytes.size(); at += 3) {
    // The casts keep a byte above 0x7F from sign-extending over its neighbours' bits.
    const uint32_t bits = (static_cast<unsigned char>(bytes[at]) << 16) | (static_cast<unsigned char>(bytes[at + 1]) << 8) |
                          static_cast<unsigned char>(bytes[at + 2]);
    for (int shift = 18; shift >= 0; shift -= 6) out += kAlphabet[(bits >> shift) & 63];
  }
  // One or two bytes remain: "A" becomes "QQ==" and "AB" becomes "QUI=". Whole groups of three, or
  // no bytes, add no padding.
  if (at < bytes.size()) {
    uint32_t bits = static_cast<unsigned char>(bytes[at]) << 16;
    if (at + 1 < bytes.size()) bits |= static_cast<unsigned char>(bytes[at + 1]) << 8;
    out += kAlphabet[(bits >> 18) & 63];
    out += kAlphabet[(bits >> 12) & 63];
    out += at + 1 < bytes.size() ? kAlphabet[(bits >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}
