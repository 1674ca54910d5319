#pragma once

#include <string>
#include <string_view>

#include "base/status.hpp"

namespace base {

// Replaces the file at `path` with `data` so that readers see either the old or the new
// content, never a part: writes a temporary file beside it, flushes it to disk and renames
// it over `path`. An existing file keeps its permission bits; a new one gets 0600. A
// symbolic link at `path` is followed, so the link stays. Failure texts name the operation,
// the path and the system's reason.
Status WriteFileAtomically(const std::string& path, std::string_view data);

// Reads the whole file; failure texts as above.
Status ReadWholeFile(const std::string& path, std::string& contents);

}  // namespace base
