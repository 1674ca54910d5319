#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <optional>

namespace shell::webview2 {

// The dark title bar is chosen when the user's "AppsUseLightTheme" is 0 and high contrast is
// off; no value, or any other value, keeps it light.
bool UseDarkTitleBar(std::optional<uint32_t> appsUseLightTheme, bool highContrast);

// DWMWA_USE_IMMERSIVE_DARK_MODE: 20, or 19 on builds before 18985; nothing before build 17763,
// which has no dark title bar.
std::optional<DWORD> DarkModeAttribute(uint32_t windowsBuild);

// What the title bar's choice reads and sets; the real functions by default, stood in for by
// tests.
struct TitleBarSystem {
  std::function<std::optional<uint32_t>()> appsUseLightTheme;
  std::function<bool()> highContrast;
  std::function<uint32_t()> windowsBuild;
  std::function<HRESULT(HWND, DWORD attribute, const void* value, DWORD size)> setAttribute;
};

// The current user's registry value, SPI_GETHIGHCONTRAST, RtlGetVersion and
// DwmSetWindowAttribute.
TitleBarSystem RealTitleBarSystem();

// Makes `window`'s title bar dark or light by the current settings.
void ApplyTitleBarColours(HWND window, const TitleBarSystem& system);

// Whether a WM_SETTINGCHANGE with this lParam announces a change of the colour setting.
bool IsColourSettingChange(LPARAM lParam);

}  // namespace shell::webview2
