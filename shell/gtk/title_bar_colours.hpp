#pragma once

#include <gtk/gtk.h>

#include "shell/gtk/color_scheme_watch.hpp"

namespace shell::gtk {

// Keeps GTK's dark variant, and so the title bars of our windows, in step with the
// desktop's colour preference (UseDarkTitleBar), from now on and without a restart.
class TitleBarColours {
 public:
  TitleBarColours();
  ~TitleBarColours();
  TitleBarColours(const TitleBarColours&) = delete;
  TitleBarColours& operator=(const TitleBarColours&) = delete;

 private:
  static void OnThemeChanged(GtkSettings* settings, GParamSpec* property, gpointer self);
  void Apply();

  ColorScheme scheme_ = ColorScheme::kNoPreference;
  ColorSchemeWatch watch_;
};

}  // namespace shell::gtk
