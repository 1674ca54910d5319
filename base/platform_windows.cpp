#include "base/platform.hpp"

namespace base {

Platform CurrentPlatform() { return Platform::Windows; }

void KeepNewFilesPrivate() {}

}  // namespace base
