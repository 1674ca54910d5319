/*
 * Works out, from the environment values it is given and the running executable's name, where the
 * web view's data belongs; nothing is created on disk.
 */
#include "shell/gtk/data_folder.hpp"

#include <filesystem>
#include <system_error>

namespace shell::gtk {

std::string WebDataFolder(const std::string& xdgDataHome, const std::string& home,
                          const std::string& executableName) {
  std::filesystem::path base;
  if (!xdgDataHome.empty() && xdgDataHome.front() == '/') {
    base = xdgDataHome;
  } else if (!home.empty()) {
    base = std::filesystem::path(home) / ".local" / "share";
  } else {
    return {};
  }
  return (base / executableName).lexically_normal().string();
}

std::string ExecutableName(const std::string& fallback) {
  std::error_code error;
  // The error_code form reports failure without throwing, so that the fallback can be used.
  const auto path = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error || !path.has_filename()) return fallback;
  return path.filename().string();
}

}  // namespace shell::gtk
