/*
 * Reduces a request path to the key the page server looks up, in three steps whose order matters:
 * cut the query, decode once, then resolve the segments.
 */
#include "shell/server/request_path.hpp"

#include <vector>

#include "base/ascii.hpp"

namespace shell::server {
namespace {

std::string PercentDecode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const int high = i + 2 < text.size() ? base::HexDigitValue(text[i + 1]) : -1;
    const int low = i + 2 < text.size() ? base::HexDigitValue(text[i + 2]) : -1;
    // Both digits must be there and valid: "%41" becomes "A", while "%4" and "%zz" are copied
    // unchanged.
    if (text[i] == '%' && high >= 0 && low >= 0) {
      out += static_cast<char>(high * 16 + low);
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

}  // namespace

CleanPath CleanRequestPath(std::string_view path) {
  // Cutting before decoding keeps an escaped "%3F" as part of the name.
  path = path.substr(0, path.find_first_of("?#"));
  // Decoding before splitting makes "%2e%2e" act as ".." and "%2F" as a separator. The segments
  // are views into this string.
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
  // Read from the decoded text because the name has lost its slashes: "/a/../b/?v=1" gives "b"
  // with finalSlash true.
  clean.finalSlash = !decoded.empty() && decoded.back() == '/';
  return clean;
}

}  // namespace shell::server
