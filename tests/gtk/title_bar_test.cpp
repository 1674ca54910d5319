/*
 * Tests how desktop settings lead to a dark or light title bar. A portal number or a GNOME text
 * becomes a ColorScheme, the theme's name tells whether contrast is high, and UseDarkTitleBar
 * combines the two.
 */
#include "shell/gtk/title_bar.hpp"

#include <gtest/gtest.h>

namespace shell::gtk {
namespace {

TEST(ColorScheme, ReadsThePortalAndGnomeValues) {
  EXPECT_EQ(ColorSchemeFromPortal(0), ColorScheme::kNoPreference);
  EXPECT_EQ(ColorSchemeFromPortal(1), ColorScheme::kPreferDark);
  EXPECT_EQ(ColorSchemeFromPortal(2), ColorScheme::kPreferLight);
  // A number outside the known ones counts as no preference, as does an empty GNOME text.
  EXPECT_EQ(ColorSchemeFromPortal(7), ColorScheme::kNoPreference);
  EXPECT_EQ(ColorSchemeFromGnome("default"), ColorScheme::kNoPreference);
  EXPECT_EQ(ColorSchemeFromGnome("prefer-dark"), ColorScheme::kPreferDark);
  EXPECT_EQ(ColorSchemeFromGnome("prefer-light"), ColorScheme::kPreferLight);
  EXPECT_EQ(ColorSchemeFromGnome(""), ColorScheme::kNoPreference);
}

TEST(UseDarkTitleBar, OnlyWhenTheDesktopAsksForDarkAndContrastIsNormal) {
  struct Case {
    ColorScheme scheme;
    bool highContrast;
    bool dark;
  } cases[] = {
      {ColorScheme::kPreferDark, false, true},
      {ColorScheme::kPreferDark, true, false},
      {ColorScheme::kPreferLight, false, false},
      {ColorScheme::kNoPreference, false, false},
      {ColorScheme::kNoPreference, true, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(UseDarkTitleBar(c.scheme, c.highContrast), c.dark)
        << static_cast<int>(c.scheme) << " " << c.highContrast;
  }
}

TEST(IsHighContrastTheme, RecognisesTheHighContrastThemes) {
  EXPECT_TRUE(IsHighContrastTheme("HighContrast"));
  EXPECT_TRUE(IsHighContrastTheme("HighContrastInverse"));
  // Being dark is not high contrast: "Adwaita-dark" is refused like its light counterpart.
  EXPECT_FALSE(IsHighContrastTheme("Adwaita"));
  EXPECT_FALSE(IsHighContrastTheme("Adwaita-dark"));
}

}  // namespace
}  // namespace shell::gtk
