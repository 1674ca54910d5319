#pragma once

#include <span>

#include "shell/server/page_file.hpp"

namespace shell::server {

// The page's build output, compiled into the program as read-only bytes (target
// tallowin_page_files), ordered by path. Never read from disk.
std::span<const PageFile> BuiltInPageFiles();

}  // namespace shell::server
