#pragma once

#include <string>

namespace shell::gtk {

// The web view's own data folder: <XDG_DATA_HOME or home/.local/share>/<executable name>.
// A relative XDG_DATA_HOME is ignored, as the XDG rules ask. Empty when neither place
// is known.
std::string WebDataFolder(const std::string& xdgDataHome, const std::string& home,
                          const std::string& executableName);

// The file name of the running executable ("tallowin"), or `fallback` when unknown.
std::string ExecutableName(const std::string& fallback);

}  // namespace shell::gtk
