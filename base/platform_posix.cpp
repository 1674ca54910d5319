#include "base/platform.hpp"

namespace base {

Platform CurrentPlatform() { return Platform::Posix; }

}  // namespace base
