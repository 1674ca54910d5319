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

std::string UserDataDirectory() {
  const std::optional<std::string> localAppData = EnvironmentValue("LOCALAPPDATA");
  if (localAppData && !localAppData->empty()) return *localAppData;
  return HomePath("AppData\\Local");
}

namespace {

bool IsSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

}  // namespace

// A network path (\\server\share\...) keeps both of its leading separators, which the
// standard library's cleaning folds into one.
std::string JoinPath(std::string_view directory, std::string_view fileName) {
  if (directory.empty()) return std::string(fileName);
  const std::filesystem::path joined = NativePath(directory) / NativePath(fileName);
  std::filesystem::path cleaned = joined.lexically_normal();
  if (!cleaned.has_filename() && cleaned.has_relative_path()) cleaned = cleaned.parent_path();
  std::wstring text = cleaned.native();
  const std::wstring& original = joined.native();
  const bool network = original.size() > 2 && IsSeparator(original[0]) && IsSeparator(original[1]) &&
                        !IsSeparator(original[2]);
  if (network && !(text.size() > 1 && IsSeparator(text[0]) && IsSeparator(text[1]))) text.insert(0, 1, L'\\');
  return Utf8Of(text);
}

// Built from UTF-16, so that letters beyond ASCII survive (the narrow forms use the ANSI
// code page).
std::filesystem::path NativePath(std::string_view path) { return std::filesystem::path(Utf16Of(path)); }

std::string Utf8Path(const std::filesystem::path& path) { return Utf8Of(path.native()); }

}  // namespace base
