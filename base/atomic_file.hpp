#pragma once

#include <string>
#include <string_view>

#include "base/status.hpp"

namespace base {

// Replaces the file at `path` with `data` so that readers see either the old or the new
// content, never a part: writes a temporary file beside it, flushes it to disk and renames
// it over `path`; on failure the temporary file is removed and the old file is left whole.
// On POSIX an existing file keeps its permission bits, a new one gets 0600, and a symbolic
// link at `path` is followed, so the link stays. On Windows no bits are set (the user's
// profile is private already), and a replace that another program's open handle refuses
// fails with the system's reason. Failure texts name the operation, the path and the
// system's reason.
Status WriteFileAtomically(const std::string& path, std::string_view data);

// Reads the whole file, as bytes; failure texts as above. On Windows the file stays open to
// being replaced or removed meanwhile.
Status ReadWholeFile(const std::string& path, std::string& contents);

}  // namespace base
