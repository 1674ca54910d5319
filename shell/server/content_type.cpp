/*
 * Picks a Content-Type from the file name first and the content second. A listed extension settles
 * the type without a look at the bytes; they are checked for a font signature only when no entry
 * matches, and a generic type covers the rest.
 */
#include "shell/server/content_type.hpp"

#include <array>
#include <utility>

#include "base/ascii.hpp"

namespace shell::server {
namespace {

constexpr std::array<std::pair<std::string_view, std::string_view>, 13> kByExtension{{
    {".html", "text/html; charset=utf-8"},
    {".htm", "text/html; charset=utf-8"},
    {".js", "text/javascript; charset=utf-8"},
    {".mjs", "text/javascript; charset=utf-8"},
    {".css", "text/css; charset=utf-8"},
    {".json", "application/json"},
    {".svg", "image/svg+xml"},
    {".png", "image/png"},
    {".jpg", "image/jpeg"},
    {".jpeg", "image/jpeg"},
    {".gif", "image/gif"},
    {".webp", "image/webp"},
    {".ico", "image/x-icon"},
}};

std::string_view Extension(std::string_view name) {
  const size_t slash = name.rfind('/');
  // Only the part after the last slash counts, so a dot in a folder name is not taken for an
  // extension: v1.2/readme has none.
  const std::string_view base = slash == std::string_view::npos ? name : name.substr(slash + 1);
  const size_t dot = base.rfind('.');
  return dot == std::string_view::npos ? std::string_view() : base.substr(dot);
}

// An embedded-OpenType file: the magic number 0x504C at byte 34 and a known version at 8.
bool IsEmbeddedOpenType(std::string_view bytes) {
  // 36 bytes cover the last field read, 34 plus 2, so both substr calls stay in range. LP is
  // 0x504C stored low byte first.
  if (bytes.size() < 36 || bytes.substr(34, 2) != "LP") return false;
  const std::string_view version = bytes.substr(8, 4);
  // The explicit length keeps the zero bytes; without it the text would end at the first one.
  return version == std::string_view("\x00\x00\x01\x00", 4) ||
         version == std::string_view("\x01\x00\x02\x00", 4) ||
         version == std::string_view("\x02\x00\x02\x00", 4);
}

std::string_view FontTypeOf(std::string_view bytes) {
  if (bytes.starts_with("wOF2")) return "font/woff2";
  if (bytes.starts_with("wOFF")) return "font/woff";
  if (bytes.starts_with(std::string_view("\x00\x01\x00\x00", 4)) || bytes.starts_with("true")) return "font/ttf";
  if (bytes.starts_with("OTTO")) return "font/otf";
  if (IsEmbeddedOpenType(bytes)) return "application/vnd.ms-fontobject";
  return {};
}

}  // namespace

std::string ContentTypeFor(std::string_view name, std::string_view bytes) {
  // Lower-cased to match the table, so LOGO.PNG is found; an empty extension equals no entry.
  const std::string extension = base::LowerAscii(Extension(name));
  for (const auto& [known, type] : kByExtension) {
    if (extension == known) return std::string(type);
  }
  const std::string_view font = FontTypeOf(bytes);
  return std::string(font.empty() ? "application/octet-stream" : font);
}

}  // namespace shell::server
