#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace base {

// The process environment's variable `name` as UTF-8; nothing when it is unset.
std::optional<std::string> EnvironmentValue(std::string_view name);

// Sets the variable `name` to `value` (UTF-8), or unsets it for nothing.
void SetEnvironmentValue(std::string_view name, const std::optional<std::string>& value);

}  // namespace base
