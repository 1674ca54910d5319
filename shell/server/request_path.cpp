#include "shell/server/request_path.hpp"

#include <vector>

namespace shell::server {
namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string PercentDecode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 && HexValue(text[i + 2]) >= 0) {
      out += static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

}  // namespace

CleanPath CleanRequestPath(std::string_view path) {
  path = path.substr(0, path.find_first_of("?#"));
  const std::string decoded = PercentDecode(path);
  std::vector<std::string_view> segments;
  std::string_view rest = decoded;
  if (rest.starts_with('/')) rest.remove_prefix(1);
  while (!rest.empty()) {
    const size_t slash = rest.find('/');
    const std::string_view segment = rest.substr(0, slash);
    rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
    if (segment.empty() || segment == ".") continue;
    if (segment == "..") {
      if (!segments.empty()) segments.pop_back();
      continue;
    }
    segments.push_back(segment);
  }
  CleanPath clean;
  for (const auto segment : segments) {
    if (!clean.name.empty()) clean.name += '/';
    clean.name += segment;
  }
  clean.finalSlash = !decoded.empty() && decoded.back() == '/';
  return clean;
}

}  // namespace shell::server
