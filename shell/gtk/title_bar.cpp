/*
 * Maps two spellings of the desktop's colour preference to one ColorScheme and decides from it
 * whether title bars go dark.
 */
#include "shell/gtk/title_bar.hpp"

namespace shell::gtk {

ColorScheme ColorSchemeFromPortal(uint32_t value) {
  switch (value) {
    case 1: return ColorScheme::kPreferDark;
    case 2: return ColorScheme::kPreferLight;
    // 0 and any unlisted number count as no preference, so they never darken the title bar.
    default: return ColorScheme::kNoPreference;
  }
}

ColorScheme ColorSchemeFromGnome(std::string_view value) {
  if (value == "prefer-dark") return ColorScheme::kPreferDark;
  if (value == "prefer-light") return ColorScheme::kPreferLight;
  return ColorScheme::kNoPreference;
}

bool UseDarkTitleBar(ColorScheme scheme, bool highContrast) {
  return scheme == ColorScheme::kPreferDark && !highContrast;
}

bool IsHighContrastTheme(std::string_view themeName) {
  return themeName.starts_with("HighContrast");
}

}  // namespace shell::gtk
