#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace base {

// The user's home directory from $HOME; empty or unset counts as a failed lookup.
std::optional<std::string> HomeDirectory();

// `directory` joined with `fileName` by one separator, cleaned; the bare file name when
// `directory` is empty.
std::string JoinPath(std::string_view directory, std::string_view fileName);

// The home directory joined with `fileName`; the bare file name (relative to the working
// directory) when the home directory cannot be determined.
std::string HomePath(std::string_view fileName);

}  // namespace base
