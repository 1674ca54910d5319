/*
 * Turns Windows error codes into UTF-8 text for messages, in the system's wording where there is
 * one and as a hexadecimal code otherwise.
 */
#include "shell/webview2/wide_text.hpp"

#include <cstdio>

#include "base/windows_text.hpp"

namespace shell::webview2 {

std::string SystemMessage(HRESULT code) {
  wchar_t* text = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, static_cast<DWORD>(code), 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  // When the lookup fails, text stays null and length is 0, so message is empty and the
  // hexadecimal fallback is used; LocalFree accepts null.
  std::wstring message(text ? text : L"", length);
  LocalFree(text);
  while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r' ||
                              message.back() == L' ' || message.back() == L'.')) {
    message.pop_back();
  }
  if (!message.empty()) return base::Utf8Of(message);
  char fallback[32];
  std::snprintf(fallback, sizeof fallback, "error 0x%08lX", static_cast<unsigned long>(code));
  return fallback;
}

std::string LastErrorMessage() { return SystemMessage(static_cast<HRESULT>(GetLastError())); }

}  // namespace shell::webview2
