#pragma once

// Windows only: what base's Windows files and the Windows window share. Text is UTF-8 in the
// program and UTF-16 at the system's edge.

#include <string>
#include <string_view>

namespace base {

// UTF-8 to UTF-16; an invalid sequence becomes U+FFFD.
std::wstring Utf16Of(std::string_view utf8);

// UTF-16 to UTF-8; a lone surrogate becomes U+FFFD.
std::string Utf8Of(std::wstring_view utf16);

// The system's text for a Win32 error code (GetLastError()), in UTF-8, without a final
// line end.
std::string SystemErrorText(unsigned long error);

}  // namespace base
