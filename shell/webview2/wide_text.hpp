#pragma once

#include <windows.h>

#include <string>

namespace shell::webview2 {

// The system's text for an error code (a Win32 error or an HRESULT), without the final line
// break; "error 0x…" when the system has none.
std::string SystemMessage(HRESULT code);
std::string LastErrorMessage();

}  // namespace shell::webview2
