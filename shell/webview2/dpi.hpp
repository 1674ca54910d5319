#pragma once

#include "base/status.hpp"

namespace shell::webview2 {

// Makes the process DPI-aware: per monitor (version 2), else system-wide. The manifest
// normally declares this already, which counts; a failure carries the system's reason.
base::Status DeclareDpiAwareness();

}  // namespace shell::webview2
