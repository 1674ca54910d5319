#pragma once

#include <gio/gio.h>

#include <functional>

#include "shell/gtk/title_bar.hpp"

namespace shell::gtk {

// Follows the desktop's colour preference for applications: the freedesktop settings portal
// on the session bus when there is one, else GNOME's own setting when its schema is
// installed. Reports the current preference once it is known and again after every change,
// on the main loop. Without either source nothing is reported (light title bars).
class ColorSchemeWatch {
 public:
  using Changed = std::function<void(ColorScheme)>;

  explicit ColorSchemeWatch(Changed changed);
  ~ColorSchemeWatch();
  ColorSchemeWatch(const ColorSchemeWatch&) = delete;
  ColorSchemeWatch& operator=(const ColorSchemeWatch&) = delete;

 private:
  static void OnBus(GObject* source, GAsyncResult* result, gpointer self);
  static void OnPortalRead(GObject* source, GAsyncResult* result, gpointer self);
  static void OnPortalChanged(GDBusConnection* bus, const gchar* sender, const gchar* path,
                              const gchar* interface, const gchar* signal, GVariant* parameters,
                              gpointer self);
  static void OnGnomeChanged(GSettings* settings, const gchar* key, gpointer self);

  void WatchPortal(GDBusConnection* bus);
  void WatchGnomeSetting();
  void StopPortal();

  Changed changed_;
  GCancellable* cancellable_;
  GDBusConnection* bus_ = nullptr;
  guint subscription_ = 0;
  GSettings* gnome_ = nullptr;
};

}  // namespace shell::gtk
