/*
 * Reads the home directory from the environment and takes paths apart through the standard
 * library's path type, converting from UTF-8 and back around each step so that the same code
 * serves every platform.
 */
#include "base/home.hpp"

#include "base/environment.hpp"

namespace base {

std::optional<std::string> HomeDirectory() {
  std::optional<std::string> home = EnvironmentValue(HomeVariable());
  if (!home || home->empty()) return std::nullopt;
  return home;
}

std::string HomePath(std::string_view fileName) {
  return JoinPath(HomeDirectory().value_or(""), fileName);
}

std::string FileNameOf(std::string_view path) { return Utf8Path(NativePath(path).filename()); }

std::string FolderOf(std::string_view path) { return Utf8Path(NativePath(path).parent_path()); }

std::string StemOf(std::string_view path) { return Utf8Path(NativePath(path).stem()); }

}  // namespace base
