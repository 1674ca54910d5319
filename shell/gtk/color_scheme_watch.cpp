/*
 * Finds the desktop's colour preference and passes it to one callback, at first and on change. The
 * constructor picks the path: with a session bus, OnBus leads to WatchPortal, which subscribes to
 * changes and reads the current value; without a bus, or when the read fails, WatchGnomeSetting
 * takes over. The asynchronous steps carry a bare pointer to the watch, so the destructor cancels
 * them and their callbacks test for cancellation before they touch it.
 */
#include "shell/gtk/color_scheme_watch.hpp"

#include <string_view>

namespace shell::gtk {
namespace {

constexpr const char* kPortalName = "org.freedesktop.portal.Desktop";
constexpr const char* kPortalPath = "/org/freedesktop/portal/desktop";
constexpr const char* kSettingsInterface = "org.freedesktop.portal.Settings";
constexpr const char* kAppearance = "org.freedesktop.appearance";
constexpr const char* kColorScheme = "color-scheme";
constexpr const char* kGnomeInterface = "org.gnome.desktop.interface";

// False for a null error, so it can be asked before success is known.
bool IsCancellation(const GError* error) {
  return g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
}

// The portal wraps the value in one or two variants, depending on its version.
ColorScheme SchemeOf(GVariant* value) {
  GVariant* inner = g_variant_ref(value);
  // For the number 1 wrapped in two variants, two passes reach the uint32. Each pass drops the
  // reference it held, which is why one is first taken on the caller's value.
  while (g_variant_is_of_type(inner, G_VARIANT_TYPE_VARIANT)) {
    GVariant* next = g_variant_get_variant(inner);
    g_variant_unref(inner);
    inner = next;
  }
  const ColorScheme scheme = g_variant_is_of_type(inner, G_VARIANT_TYPE_UINT32)
                                 ? ColorSchemeFromPortal(g_variant_get_uint32(inner))
                                 : ColorScheme::kNoPreference;
  g_variant_unref(inner);
  return scheme;
}

bool HasSessionBus() {
  const char* address = g_getenv("DBUS_SESSION_BUS_ADDRESS");
  if (address && *address) return true;
  gchar* socket = g_build_filename(g_get_user_runtime_dir(), "bus", nullptr);
  const bool exists = g_file_test(socket, G_FILE_TEST_EXISTS);
  g_free(socket);
  return exists;
}

}  // namespace

ColorSchemeWatch::ColorSchemeWatch(Changed changed)
    : changed_(std::move(changed)), cancellable_(g_cancellable_new()) {
  if (HasSessionBus()) {
    g_bus_get(G_BUS_TYPE_SESSION, cancellable_, OnBus, this);
  } else {
    // Here the callback can run before the constructor returns, as WatchGnomeSetting reports the
    // current value directly.
    WatchGnomeSetting();
  }
}

ColorSchemeWatch::~ColorSchemeWatch() {
  g_cancellable_cancel(cancellable_);
  g_object_unref(cancellable_);
  StopPortal();
  if (gnome_) {
    g_signal_handlers_disconnect_by_data(gnome_, this);
    g_object_unref(gnome_);
  }
}

void ColorSchemeWatch::OnBus(GObject*, GAsyncResult* result, gpointer data) {
  GError* error = nullptr;
  GDBusConnection* bus = g_bus_get_finish(result, &error);
  if (IsCancellation(error)) {
    g_error_free(error);
    return;
  }
  auto* self = static_cast<ColorSchemeWatch*>(data);
  if (!bus) {
    g_error_free(error);
    self->WatchGnomeSetting();
    return;
  }
  self->WatchPortal(bus);
}

void ColorSchemeWatch::WatchPortal(GDBusConnection* bus) {
  bus_ = bus;
  // Subscribed before the read, so that a change made in between is not missed.
  subscription_ = g_dbus_connection_signal_subscribe(
      bus_, kPortalName, kSettingsInterface, "SettingChanged", kPortalPath, kAppearance,
      G_DBUS_SIGNAL_FLAGS_MATCH_ARG0_NAMESPACE, OnPortalChanged, this, nullptr);
  g_dbus_connection_call(bus_, kPortalName, kPortalPath, kSettingsInterface, "Read",
                         g_variant_new("(ss)", kAppearance, kColorScheme),
                         G_VARIANT_TYPE("(v)"), G_DBUS_CALL_FLAGS_NONE, -1, cancellable_,
                         OnPortalRead, this);
}

void ColorSchemeWatch::OnPortalRead(GObject* source, GAsyncResult* result, gpointer data) {
  GError* error = nullptr;
  GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
  if (IsCancellation(error)) {
    g_error_free(error);
    return;
  }
  auto* self = static_cast<ColorSchemeWatch*>(data);
  if (!reply) {  // no portal, or one without the setting
    g_error_free(error);
    // Ends the portal subscription first, so that the two sources do not report side by side.
    self->StopPortal();
    self->WatchGnomeSetting();
    return;
  }
  GVariant* value = g_variant_get_child_value(reply, 0);
  self->changed_(SchemeOf(value));
  g_variant_unref(value);
  g_variant_unref(reply);
}

void ColorSchemeWatch::OnPortalChanged(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                                       const gchar*, GVariant* parameters, gpointer data) {
  const gchar* space = nullptr;
  const gchar* key = nullptr;
  GVariant* value = nullptr;
  // The & formats borrow the strings from parameters, while value is a new reference that has to
  // be released.
  g_variant_get(parameters, "(&s&sv)", &space, &key, &value);
  if (std::string_view(space) == kAppearance && std::string_view(key) == kColorScheme) {
    static_cast<ColorSchemeWatch*>(data)->changed_(SchemeOf(value));
  }
  g_variant_unref(value);
}

// Does nothing on a second call, as from the destructor after a failed read.
void ColorSchemeWatch::StopPortal() {
  if (!bus_) return;
  if (subscription_) g_dbus_connection_signal_unsubscribe(bus_, subscription_);
  subscription_ = 0;
  g_object_unref(bus_);
  bus_ = nullptr;
}

void ColorSchemeWatch::WatchGnomeSetting() {
  // g_settings_new aborts the program when the schema is not installed, as does reading an unknown
  // key, so both are looked up first.
  GSettingsSchemaSource* source = g_settings_schema_source_get_default();
  GSettingsSchema* schema =
      source ? g_settings_schema_source_lookup(source, kGnomeInterface, TRUE) : nullptr;
  if (!schema) return;
  const bool known = g_settings_schema_has_key(schema, kColorScheme);
  g_settings_schema_unref(schema);
  if (!known) return;
  gnome_ = g_settings_new(kGnomeInterface);
  g_signal_connect(gnome_, "changed::color-scheme", G_CALLBACK(OnGnomeChanged), this);
  // Reports the current value, and must follow the connect: GSettings promises the change signal
  // for a key only once it was read with a handler connected.
  OnGnomeChanged(gnome_, kColorScheme, this);
}

void ColorSchemeWatch::OnGnomeChanged(GSettings* settings, const gchar* key, gpointer data) {
  gchar* value = g_settings_get_string(settings, key);
  static_cast<ColorSchemeWatch*>(data)->changed_(ColorSchemeFromGnome(value));
  g_free(value);
}

}  // namespace shell::gtk
