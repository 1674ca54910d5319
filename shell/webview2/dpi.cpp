/*
 * Raises the process to a DPI-aware mode unless the calling thread already runs in one.
 */
#include "shell/webview2/dpi.hpp"

#include <windows.h>

#include "shell/webview2/wide_text.hpp"

namespace shell::webview2 {

base::Status DeclareDpiAwareness() {
  if (GetAwarenessFromDpiAwarenessContext(GetThreadDpiAwarenessContext()) !=
      DPI_AWARENESS_UNAWARE) {
    return base::Status::Ok();
  }
  // The `||` tries the system-wide mode only after the per-monitor one is refused, so the failure
  // below means both were.
  if (SetProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2) ||
      SetProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT_SYSTEM_AWARE)) {
    return base::Status::Ok();
  }
  return base::Status::Failure("the system refused to make the program DPI-aware: " +
                               LastErrorMessage());
}

}  // namespace shell::webview2
