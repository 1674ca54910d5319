#include "base/home.hpp"

#include "base/environment.hpp"

namespace base {

std::optional<std::string> HomeDirectory() {
  std::optional<std::string> home = EnvironmentValue(HomeVariable());
  if (!home || home->empty()) return std::nullopt;
  return home;
}

std::string JoinPath(std::string_view directory, std::string_view fileName) {
  if (directory.empty()) return std::string(fileName);
  const std::filesystem::path joined = NativePath(directory) / NativePath(fileName);
  std::filesystem::path cleaned = joined.lexically_normal();
  if (!cleaned.has_filename() && cleaned.has_relative_path()) cleaned = cleaned.parent_path();
  return Utf8Path(cleaned);
}

std::string HomePath(std::string_view fileName) {
  return JoinPath(HomeDirectory().value_or(""), fileName);
}

std::string FileNameOf(std::string_view path) { return Utf8Path(NativePath(path).filename()); }

std::string FolderOf(std::string_view path) { return Utf8Path(NativePath(path).parent_path()); }

std::string StemOf(std::string_view path) { return Utf8Path(NativePath(path).stem()); }

}  // namespace base
