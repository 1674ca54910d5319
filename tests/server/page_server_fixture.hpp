/*
 * Holds a small page tree in memory for the page server tests: short contents as constants, and a
 * table of files that points into them. Files() builds the table once, from the data pointer and
 * byte length of each constant, and copies no contents. A test can therefore compare a served body
 * with its constant, or check that it is the very same memory.
 */
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "shell/server/page_file.hpp"

namespace server_test {

// The result carries no length and points into `text`, so the text must outlive each PageFile made
// from it.
inline const unsigned char* Bytes(std::string_view text) {
  return reinterpret_cast<const unsigned char*>(text.data());
}

inline constexpr std::string_view kIndex =
    "<!DOCTYPE html>\n<html lang=\"en\">\n  <head>\n    <meta charset=\"UTF-8\" />\n"
    "    <title>t</title>\n  </head>\n  <body><div id=\"app\"></div></body>\n</html>\n";
inline constexpr std::string_view kScripts =
    "<script src=\"/__bridge/messaging.js\"></script><script src=\"/__bridge/runtime.js\"></script>";
inline constexpr std::string_view kSecret = "TOP-SECRET outside the root";
inline constexpr std::string_view kApp = "console.log('app')";
inline constexpr std::string_view kCss = "body{color:red}";
inline constexpr std::string_view kSubIndex = "<p>sub</p>";
inline constexpr std::string_view kWoff2 = "wOF2\x00\x01\x00\x00 rest of the font";
inline constexpr std::string_view kWoff = "wOFF\x00\x01\x00\x00 rest of the font";
// The first byte is zero, so the length is spelled out: 8 binary bytes and the 7 of " glyphs" make
// 15.
inline constexpr std::string_view kTtf{"\x00\x01\x00\x00\x00\x0f\x00\x80 glyphs", 15};
inline constexpr std::string_view kBlob = "\x01\x02 not a known kind";
inline const std::string kEot = [] {
  std::string eot(64, '\0');
  eot.replace(8, 4, std::string("\x01\x00\x02\x00", 4));  // version 0x00020001
  eot.replace(34, 2, "LP");
  return eot;
}();
inline constexpr std::string_view kMessaging = "/* messaging */";
inline constexpr std::string_view kRuntime = "/* runtime */";

// A page root "site" (the top-most index.html) with files beside it that must never be served.
inline const std::array<shell::server::PageFile, 12>& Files() {
  // The order counts: a test takes entry 7 for the woff2 font. "sitex" begins like "site", to
  // catch a root check that compares bare prefixes.
  static const std::array<shell::server::PageFile, 12> files{{
      {"other/deeper/index.html", Bytes(kSecret), kSecret.size()},
      {"secret.txt", Bytes(kSecret), kSecret.size()},
      {"site/app.js", Bytes(kApp), kApp.size()},
      {"site/assets/blob.bin", Bytes(kBlob), kBlob.size()},
      {"site/assets/font.eot", Bytes(kEot), kEot.size()},
      {"site/assets/font.ttf", Bytes(kTtf), kTtf.size()},
      {"site/assets/font.woff", Bytes(kWoff), kWoff.size()},
      {"site/assets/font.woff2", Bytes(kWoff2), kWoff2.size()},
      {"site/index.html", Bytes(kIndex), kIndex.size()},
      {"site/style.CSS", Bytes(kCss), kCss.size()},
      {"site/sub/index.html", Bytes(kSubIndex), kSubIndex.size()},
      {"sitex/secret.txt", Bytes(kSecret), kSecret.size()},
  }};
  return files;
}

}  // namespace server_test
