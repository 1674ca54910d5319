#include "base/environment.hpp"

#include <cstdlib>

#include "base/windows_text.hpp"

namespace base {

// The C runtime's copy of the environment, in UTF-16: the narrow one holds the ANSI code
// page's letters, not UTF-8.
std::optional<std::string> EnvironmentValue(std::string_view name) {
  const wchar_t* value = _wgetenv(Utf16Of(name).c_str());
  if (value == nullptr) return std::nullopt;
  return Utf8Of(value);
}

// An empty value given to _wputenv_s removes the variable, so "" is kept as an unset one
// would be: as on Windows itself, a variable cannot hold the empty text.
void SetEnvironmentValue(std::string_view name, const std::optional<std::string>& value) {
  _wputenv_s(Utf16Of(name).c_str(), value ? Utf16Of(*value).c_str() : L"");
}

}  // namespace base
