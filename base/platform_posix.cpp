#include "base/platform.hpp"

#include <sys/stat.h>

namespace base {

Platform CurrentPlatform() { return Platform::Posix; }

void KeepNewFilesPrivate() { umask(077); }

}  // namespace base
