#include "base/home.hpp"

#include <cstdlib>
#include <filesystem>

namespace base {

std::optional<std::string> HomeDirectory() {
  const char* home = std::getenv("HOME");
  if (home == nullptr || *home == '\0') return std::nullopt;
  return std::string(home);
}

std::string JoinPath(std::string_view directory, std::string_view fileName) {
  if (directory.empty()) return std::string(fileName);
  std::string joined(directory);
  joined += '/';
  joined += fileName;
  std::string cleaned = std::filesystem::path(joined).lexically_normal().string();
  if (cleaned.size() > 1 && cleaned.back() == '/') cleaned.pop_back();
  return cleaned;
}

std::string HomePath(std::string_view fileName) {
  return JoinPath(HomeDirectory().value_or(""), fileName);
}

}  // namespace base
