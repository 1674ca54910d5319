/*
 * Converts text by asking the system twice, first for the length and then for the characters.
 * SystemErrorText uses the same conversion for the message it fetches.
 */
#include "base/windows_text.hpp"

#include <windows.h>

namespace base {

std::wstring Utf16Of(std::string_view utf8) {
  // The system's conversion functions treat a size of 0 as an error, so empty text returns early.
  if (utf8.empty()) return {};
  const int size = static_cast<int>(utf8.size());
  const int length = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0);
  std::wstring out(static_cast<size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, out.data(), length);
  return out;
}

std::string Utf8Of(std::wstring_view utf16) {
  if (utf16.empty()) return {};
  const int size = static_cast<int>(utf16.size());
  const int length = WideCharToMultiByte(CP_UTF8, 0, utf16.data(), size, nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<size_t>(length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, utf16.data(), size, out.data(), length, nullptr, nullptr);
  return out;
}

std::string SystemErrorText(unsigned long error) {
  // With ALLOCATE_BUFFER the system allocates the text and stores its address here; LocalFree must
  // release it, after the copy to UTF-8.
  wchar_t* text = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, error, MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US), reinterpret_cast<wchar_t*>(&text),
      0, nullptr);
  std::string out = length > 0 ? Utf8Of(std::wstring_view(text, length)) : std::string();
  if (text != nullptr) LocalFree(text);
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r' || out.back() == ' ' || out.back() == '.')) {
    out.pop_back();
  }
  // Reached for an unknown code too, so the caller never gets an empty text.
  if (out.empty()) out = "system error " + std::to_string(error);
  return out;
}

}  // namespace base
