#include "base/environment.hpp"
#include "base/home.hpp"
#include "base/windows_text.hpp"

namespace base {

std::string_view HomeVariable() { return "USERPROFILE"; }

std::string UserConfigDirectory() {
  const std::optional<std::string> appData = EnvironmentValue("APPDATA");
  if (appData && !appData->empty()) return *appData;
  return HomePath("AppData\\Roaming");
}

// Built from UTF-16, so that letters beyond ASCII survive (the narrow forms use the ANSI
// code page).
std::filesystem::path NativePath(std::string_view path) { return std::filesystem::path(Utf16Of(path)); }

std::string Utf8Path(const std::filesystem::path& path) { return Utf8Of(path.native()); }

}  // namespace base
