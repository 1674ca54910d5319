#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace base {

// Paths are UTF-8 text throughout the program. On Windows they are joined with '\' and
// either separator is accepted when one is taken apart.

// The variable that names the user's home directory: HOME, or USERPROFILE on Windows.
std::string_view HomeVariable();

// The user's home directory from HomeVariable(); empty or unset counts as a failed lookup.
std::optional<std::string> HomeDirectory();

// `directory` joined with `fileName` by one separator, cleaned; the bare file name when
// `directory` is empty.
std::string JoinPath(std::string_view directory, std::string_view fileName);

// The home directory joined with `fileName`; the bare file name (relative to the working
// directory) when the home directory cannot be determined.
std::string HomePath(std::string_view fileName);

// The folder where the user's settings for programs live: $XDG_CONFIG_HOME when it is an
// absolute path, else ~/.config; on Windows %APPDATA%, else the home's AppData\Roaming.
std::string UserConfigDirectory();

// The folder where programs keep the user's data: $XDG_DATA_HOME when it is an absolute
// path, else ~/.local/share; on Windows %LOCALAPPDATA%, else the home's AppData\Local.
std::string UserDataDirectory();

// The last part of `path` ("debt.db"), the part before it ("/home/ann", empty for a bare
// name) and the last part without its extension ("debt").
std::string FileNameOf(std::string_view path);
std::string FolderOf(std::string_view path);
std::string StemOf(std::string_view path);

// The path as the standard library's file system functions take it, and back: UTF-8 turned
// into the platform's own form (UTF-16 on Windows).
std::filesystem::path NativePath(std::string_view path);
std::string Utf8Path(const std::filesystem::path& path);

}  // namespace base
