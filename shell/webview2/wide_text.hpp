#pragma once

#include <windows.h>

#include <string>
#include <string_view>

namespace shell::webview2 {

// UTF-8 in the program, UTF-16 at the system's edge. Invalid input becomes U+FFFD.
std::wstring Widen(std::string_view utf8);
std::string Narrow(std::wstring_view utf16);

// The system's text for an error code (a Win32 error or an HRESULT), without the final line
// break; "error 0x…" when the system has none.
std::string SystemMessage(HRESULT code);
std::string LastErrorMessage();

}  // namespace shell::webview2
