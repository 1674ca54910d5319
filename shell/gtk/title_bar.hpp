#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace shell::gtk {

// The desktop's colour preference for applications.
enum class ColorScheme { kNoPreference, kPreferDark, kPreferLight };

// The freedesktop appearance setting "color-scheme": 0 none, 1 dark, 2 light.
ColorScheme ColorSchemeFromPortal(uint32_t value);
// GNOME's org.gnome.desktop.interface "color-scheme": "default", "prefer-dark", "prefer-light".
ColorScheme ColorSchemeFromGnome(std::string_view value);

// A high-contrast theme keeps its own colours; a dark title bar is chosen only when the
// desktop asks for dark applications.
bool UseDarkTitleBar(ColorScheme scheme, bool highContrast);

// Whether a GTK theme name is one of the high-contrast themes ("HighContrast",
// "HighContrastInverse", ...).
bool IsHighContrastTheme(std::string_view themeName);

}  // namespace shell::gtk
