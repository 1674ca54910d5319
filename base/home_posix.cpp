#include "base/environment.hpp"
#include "base/home.hpp"

namespace base {

std::string_view HomeVariable() { return "HOME"; }

std::string UserConfigDirectory() {
  const std::optional<std::string> config = EnvironmentValue("XDG_CONFIG_HOME");
  if (config && !config->empty() && config->front() == '/') return *config;
  return HomePath(".config");
}

std::filesystem::path NativePath(std::string_view path) { return std::filesystem::path(path); }

std::string Utf8Path(const std::filesystem::path& path) { return path.string(); }

}  // namespace base
