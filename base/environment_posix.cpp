/*
 * Reads and changes environment variables through getenv, setenv and unsetenv, returning a copy
 * because a later change may invalidate the pointer getenv gives.
 */
#include "base/environment.hpp"

#include <cstdlib>

namespace base {

std::optional<std::string> EnvironmentValue(std::string_view name) {
  const char* value = std::getenv(std::string(name).c_str());
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

void SetEnvironmentValue(std::string_view name, const std::optional<std::string>& value) {
  if (value) setenv(std::string(name).c_str(), value->c_str(), 1);
  else unsetenv(std::string(name).c_str());
}

}  // namespace base
