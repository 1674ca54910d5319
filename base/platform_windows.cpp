#include "base/platform.hpp"

#include <windows.h>

namespace base {

Platform CurrentPlatform() { return Platform::Windows; }

void KeepNewFilesPrivate() {}

// Background mode lowers the thread's processor, disk and memory priorities together.
void LowerThisThreadsPriority() { SetThreadPriority(GetCurrentThread(), THREAD_MODE_BACKGROUND_BEGIN); }

}  // namespace base
