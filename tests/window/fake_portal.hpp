#pragma once

#include <gio/gio.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>

namespace window_test {

// A private session bus with a stand-in for the desktop's settings portal, which answers
// org.freedesktop.appearance color-scheme and announces changes of it, as GNOME's and KDE's
// portals do. Serves from a thread of its own.
class FakePortal {
 public:
  explicit FakePortal(uint32_t colorScheme);
  ~FakePortal();
  FakePortal(const FakePortal&) = delete;
  FakePortal& operator=(const FakePortal&) = delete;

  // For DBUS_SESSION_BUS_ADDRESS.
  const std::string& Address() const { return address_; }
  // Changes the setting and announces it.
  void SetColorScheme(uint32_t colorScheme);

 private:
  static void OnCall(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method,
                     GVariant* parameters, GDBusMethodInvocation* invocation, gpointer self);

  GPid daemon_ = 0;
  std::string address_;
  GMainContext* context_ = nullptr;
  GMainLoop* loop_ = nullptr;
  GDBusConnection* bus_ = nullptr;
  guint registration_ = 0;
  guint name_ = 0;
  std::atomic<uint32_t> colorScheme_;
  std::thread thread_;
};

}  // namespace window_test
