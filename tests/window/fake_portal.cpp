/*
 * Runs a private dbus-daemon and serves a colour-scheme setting on it from a GLib main loop in its
 * own thread. The constructor works in a fixed order: bus address, main context, connection,
 * object, name, and the thread last. The destructor stops the thread before it releases what the
 * thread uses. The only value both threads touch while the loop runs is the atomic colour scheme,
 * which SetColorScheme writes and OnCall reads.
 */
#include "fake_portal.hpp"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>

namespace window_test {
namespace {

// GDBus checks incoming calls against this description before it hands them on, so OnCall can
// unpack two strings without testing the argument types.
constexpr const char* kInterface = R"(
<node>
  <interface name="org.freedesktop.portal.Settings">
    <method name="Read">
      <arg type="s" name="namespace" direction="in"/>
      <arg type="s" name="key" direction="in"/>
      <arg type="v" name="value" direction="out"/>
    </method>
    <signal name="SettingChanged">
      <arg type="s" name="namespace"/>
      <arg type="s" name="key"/>
      <arg type="v" name="value"/>
    </signal>
  </interface>
</node>)";

// Starts a session bus daemon and reads the address it prints.
std::string StartBus(GPid& daemon) {
  // --nofork keeps the daemon in the process whose id is returned here, so that the destructor's
  // signal reaches it. --print-address=1 sends the address to standard output, which is the pipe
  // read below.
  const gchar* argv[] = {"dbus-daemon", "--session", "--nofork", "--print-address=1", nullptr};
  gint out = -1;
  GError* error = nullptr;
  if (!g_spawn_async_with_pipes(nullptr, const_cast<gchar**>(argv), nullptr, G_SPAWN_SEARCH_PATH,
                                nullptr, nullptr, &daemon, nullptr, &out, nullptr, &error)) {
    const std::string message = error->message;
    g_error_free(error);
    throw std::runtime_error("cannot start dbus-daemon: " + message);
  }
  std::string address;
  // Reading byte by byte stops exactly at the newline. If the daemon ends first, read returns 0
  // and the address stays as far as it got, possibly empty.
  char c = 0;
  while (read(out, &c, 1) == 1 && c != '\n') address += c;
  close(out);
  return address;
}

}  // namespace

FakePortal::FakePortal(uint32_t colorScheme) : colorScheme_(colorScheme) {
  address_ = StartBus(daemon_);
  context_ = g_main_context_new();
  loop_ = g_main_loop_new(context_, FALSE);
  // GDBus delivers calls to the context that is the thread's default at registration. It is pushed
  // before the object and name are set up and popped afterwards, so that the new thread can take
  // it over.
  g_main_context_push_thread_default(context_);
  // The message bus flag makes the connection introduce itself to the daemon and receive a unique
  // name, without which it could not own a well-known one.
  bus_ = g_dbus_connection_new_for_address_sync(
      address_.c_str(),
      static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, nullptr, nullptr);
  if (!bus_) throw std::runtime_error("cannot connect to the private bus");
  GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kInterface, nullptr);
  static const GDBusInterfaceVTable vtable = {OnCall, nullptr, nullptr, {}};
  registration_ = g_dbus_connection_register_object(bus_, "/org/freedesktop/portal/desktop",
                                                    node->interfaces[0], &vtable, this, nullptr,
                                                    nullptr);
  // The registration holds its own reference to the interface description, so the parsed tree can
  // go.
  g_dbus_node_info_unref(node);
  name_ = g_bus_own_name_on_connection(bus_, "org.freedesktop.portal.Desktop",
                                       G_BUS_NAME_OWNER_FLAGS_NONE, nullptr, nullptr, nullptr,
                                       nullptr);
  g_main_context_pop_thread_default(context_);
  thread_ = std::thread([this] {
    g_main_context_push_thread_default(context_);
    g_main_loop_run(loop_);
    g_main_context_pop_thread_default(context_);
  });
}

FakePortal::~FakePortal() {
  // Once the thread has been joined no OnCall can be running, so the registration, connection and
  // context can be released.
  g_main_loop_quit(loop_);
  thread_.join();
  g_bus_unown_name(name_);
  g_dbus_connection_unregister_object(bus_, registration_);
  g_object_unref(bus_);
  g_main_loop_unref(loop_);
  g_main_context_unref(context_);
  kill(daemon_, SIGTERM);
  waitpid(daemon_, nullptr, 0);
  g_spawn_close_pid(daemon_);
}

void FakePortal::SetColorScheme(uint32_t colorScheme) {
  // The value is stored before the signal goes out, so a client that answers the signal with a
  // Read gets the new value.
  colorScheme_ = colorScheme;
  // With no destination the signal is broadcast to whoever subscribed. The flush below returns
  // only after it has been written out to the bus.
  g_dbus_connection_emit_signal(bus_, nullptr, "/org/freedesktop/portal/desktop",
                                "org.freedesktop.portal.Settings", "SettingChanged",
                                g_variant_new("(ssv)", "org.freedesktop.appearance",
                                              "color-scheme", g_variant_new_uint32(colorScheme)),
                                nullptr);
  g_dbus_connection_flush_sync(bus_, nullptr, nullptr);
}

// Answers Read the way older portals do, with the value wrapped in a second variant.
void FakePortal::OnCall(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                        const gchar* method, GVariant* parameters,
                        GDBusMethodInvocation* invocation, gpointer data) {
  const gchar* space = nullptr;
  const gchar* key = nullptr;
  // The "&s" format borrows the strings from parameters, so they need no freeing and last only as
  // long as it does.
  g_variant_get(parameters, "(&s&s)", &space, &key);
  if (g_strcmp0(method, "Read") != 0 || g_strcmp0(space, "org.freedesktop.appearance") != 0 ||
      g_strcmp0(key, "color-scheme") != 0) {
    g_dbus_method_invocation_return_dbus_error(
        invocation, "org.freedesktop.portal.Error.NotFound", "Requested setting not found");
    return;
  }
  // data is the this pointer given at registration. For a scheme of 1 the reply below is (<<uint32
  // 1>>,).
  const uint32_t scheme = static_cast<FakePortal*>(data)->colorScheme_;
  g_dbus_method_invocation_return_value(
      invocation, g_variant_new("(v)", g_variant_new_variant(g_variant_new_uint32(scheme))));
}

}  // namespace window_test
