#include "base/platform.hpp"

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace base {

Platform CurrentPlatform() { return Platform::Posix; }

void KeepNewFilesPrivate() { umask(077); }

// On Linux a thread has a nice value of its own (0 names the calling thread), and an I/O
// priority: the lowest of the best-effort class, which still gets its turn.
void LowerThisThreadsPriority() {
  setpriority(PRIO_PROCESS, 0, 10);
#ifdef SYS_ioprio_set
  constexpr int kWhoProcess = 1;
  constexpr int kBestEffort = 2;
  constexpr int kClassShift = 13;
  syscall(SYS_ioprio_set, kWhoProcess, 0, kBestEffort << kClassShift | 7);
#endif
}

}  // namespace base
