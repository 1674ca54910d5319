/*
 * Recomputes GTK's dark preference when the colour scheme or the theme name changes; both paths
 * end in Apply, which reads the theme name afresh.
 */
#include "shell/gtk/title_bar_colours.hpp"

namespace shell::gtk {

TitleBarColours::TitleBarColours()
    : watch_([this](ColorScheme scheme) {
        // scheme_ is declared before watch_, so it is already initialised if the watch calls back
        // during its own construction.
        scheme_ = scheme;
        Apply();
      }) {
  g_signal_connect(gtk_settings_get_default(), "notify::gtk-theme-name",
                   G_CALLBACK(OnThemeChanged), this);
  Apply();
}

TitleBarColours::~TitleBarColours() {
  // The settings object can outlive this one, and a handler left connected would then use a
  // destroyed object.
  g_signal_handlers_disconnect_by_data(gtk_settings_get_default(), this);
}

void TitleBarColours::OnThemeChanged(GtkSettings*, GParamSpec*, gpointer self) {
  static_cast<TitleBarColours*>(self)->Apply();
}

void TitleBarColours::Apply() {
  GtkSettings* settings = gtk_settings_get_default();
  gchar* theme = nullptr;
  g_object_get(settings, "gtk-theme-name", &theme, nullptr);
  const bool dark = UseDarkTitleBar(scheme_, theme && IsHighContrastTheme(theme));
  g_free(theme);
  g_object_set(settings, "gtk-application-prefer-dark-theme", dark, nullptr);
}

}  // namespace shell::gtk
