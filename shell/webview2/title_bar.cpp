/*
 * Decides whether a title bar is dark and passes the choice to the desktop window manager.
 * ApplyTitleBarColours reads the settings anew on each call through the functions in
 * TitleBarSystem, so it only has to be called again after a change.
 */
#include "shell/webview2/title_bar.hpp"

#include <dwmapi.h>

#include <cwchar>

namespace shell::webview2 {
namespace {

constexpr wchar_t kPersonalizeKey[] =
    L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize";

// A value that is missing or of another type than DWORD gives nothing, which UseDarkTitleBar takes
// as light.
std::optional<uint32_t> ReadAppsUseLightTheme() {
  DWORD value = 0;
  DWORD size = sizeof value;
  if (RegGetValueW(HKEY_CURRENT_USER, kPersonalizeKey, L"AppsUseLightTheme", RRF_RT_REG_DWORD,
                   nullptr, &value, &size) != ERROR_SUCCESS) {
    return std::nullopt;
  }
  return value;
}

bool HighContrastOn() {
  HIGHCONTRASTW contrast{};
  // The call needs the structure's size filled in; if it fails, high contrast counts as off.
  contrast.cbSize = sizeof contrast;
  return SystemParametersInfoW(SPI_GETHIGHCONTRAST, sizeof contrast, &contrast, 0) &&
         (contrast.dwFlags & HCF_HIGHCONTRASTON);
}

// GetVersionEx answers with what the manifest declares; ntdll tells the real build.
uint32_t WindowsBuild() {
  using RtlGetVersionFunction = LONG(WINAPI*)(OSVERSIONINFOW*);
  HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  auto getVersion = ntdll ? reinterpret_cast<RtlGetVersionFunction>(reinterpret_cast<void*>(
                                GetProcAddress(ntdll, "RtlGetVersion")))
                          : nullptr;
  OSVERSIONINFOW info{};
  info.dwOSVersionInfoSize = sizeof info;
  // A build of 0 is below every threshold in DarkModeAttribute, so the title bar is then left
  // alone.
  if (!getVersion || getVersion(&info) != 0) return 0;
  return info.dwBuildNumber;
}

}  // namespace

bool UseDarkTitleBar(std::optional<uint32_t> appsUseLightTheme, bool highContrast) {
  // An empty optional does not equal 0, so a missing setting stays light.
  return appsUseLightTheme == 0u && !highContrast;
}

std::optional<DWORD> DarkModeAttribute(uint32_t windowsBuild) {
  if (windowsBuild < 17763) return std::nullopt;
  // Build 18362 gives 19, and 18985 itself already gives 20.
  return windowsBuild < 18985 ? 19 : 20;
}

TitleBarSystem RealTitleBarSystem() {
  return {
      .appsUseLightTheme = ReadAppsUseLightTheme,
      .highContrast = HighContrastOn,
      .windowsBuild = WindowsBuild,
      .setAttribute =
          [](HWND window, DWORD attribute, const void* value, DWORD size) {
            return DwmSetWindowAttribute(window, attribute, value, size);
          },
  };
}

void ApplyTitleBarColours(HWND window, const TitleBarSystem& system) {
  const std::optional<DWORD> attribute = DarkModeAttribute(system.windowsBuild());
  if (!attribute) return;
  // The attribute is read as a four-byte BOOL, so a C++ bool would have the wrong size.
  const BOOL dark = UseDarkTitleBar(system.appsUseLightTheme(), system.highContrast());
  system.setAttribute(window, *attribute, &dark, sizeof dark);
}

bool IsColourSettingChange(LPARAM lParam) {
  // The system may send this message with a null lParam, hence the check before comparing.
  const auto* name = reinterpret_cast<const wchar_t*>(lParam);
  return name && std::wcscmp(name, L"ImmersiveColorSet") == 0;
}

}  // namespace shell::webview2
