/*
 * Answers the home and path questions for POSIX systems, where a path is converted to the
 * library's path type and back without a change of encoding.
 */
#include "base/environment.hpp"
#include "base/home.hpp"

namespace base {

std::string_view HomeVariable() { return "HOME"; }

std::string UserConfigDirectory() {
  const std::optional<std::string> config = EnvironmentValue("XDG_CONFIG_HOME");
  if (config && !config->empty() && config->front() == '/') return *config;
  return HomePath(".config");
}

std::string UserDataDirectory() {
  const std::optional<std::string> data = EnvironmentValue("XDG_DATA_HOME");
  if (data && !data->empty() && data->front() == '/') return *data;
  return HomePath(".local/share");
}

std::string JoinPath(std::string_view directory, std::string_view fileName) {
  if (directory.empty()) return std::string(fileName);
  std::filesystem::path cleaned = (NativePath(directory) / NativePath(fileName)).lexically_normal();
  // Cleaning keeps a trailing separator, so "/home/ann/" would end in an empty name; its parent is
  // the same folder without it. The root has no relative part and stays "/".
  if (!cleaned.has_filename() && cleaned.has_relative_path()) cleaned = cleaned.parent_path();
  return Utf8Path(cleaned);
}

std::filesystem::path NativePath(std::string_view path) { return std::filesystem::path(path); }

std::string Utf8Path(const std::filesystem::path& path) { return path.string(); }

}  // namespace base
