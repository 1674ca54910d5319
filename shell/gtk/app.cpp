/*
 * Takes the program from process start to a closed window in one call stack: RunShell wraps the
 * first-paint work in a hook, Run sets up what the window depends on, and RunWindow blocks in
 * gtk_main. Set-up stops at the first step that fails and returns its Status. Lifetimes follow the
 * stack: signal watch, executor, bridge and page server are locals of Run, so they outlive the
 * window made in RunWindow. InterruptWatch is shared by both functions and turns signals into a
 * window close.
 */
#include "shell/gtk/app.hpp"

#include <glib-unix.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <csignal>
#include <cstdio>
#include <exception>
#include <optional>
#include <string>

#include "shell/bridge/bridge.hpp"
#include "shell/bridge/page_scripts.hpp"
#include "shell/gtk/data_folder.hpp"
#include "shell/common/main_loop_executor.hpp"
#include "shell/gtk/main_window.hpp"
#include "shell/gtk/page_scheme.hpp"
#include "shell/gtk/title_bar_colours.hpp"
#include "shell/gtk/webkit_runtime.hpp"
#include "shell/server/page_files/built_in_page_files.hpp"
#include "shell/server/page_server.hpp"

namespace shell::gtk {
namespace {

using base::Status;

// An unset variable and an empty one both come back as "", so callers test only for empty.
std::string EnvironmentValue(const char* name) {
  const char* value = g_getenv(name);
  return value ? value : "";
}

Status OpenDisplay() {
  // Unlike gtk_init, this returns false instead of ending the process when no display opens. With
  // DISPLAY=":9" the failure reads "cannot open the display :9"; with it unset, the text ends at
  // "display".
  if (gtk_init_check(nullptr, nullptr)) return Status::Ok();
  const std::string display = EnvironmentValue("DISPLAY");
  return Status::Failure("cannot open the display" + (display.empty() ? "" : " " + display));
}

// The web view keeps its data in a folder of its own named after the executable; with no
// place for it, nothing is kept.
WebKitWebContext* NewWebContext(const std::string& executable) {
  const std::string folder =
      WebDataFolder(EnvironmentValue("XDG_DATA_HOME"), EnvironmentValue("HOME"), executable);
  WebKitWebsiteDataManager* data =
      folder.empty() ? webkit_website_data_manager_new_ephemeral()
                     : webkit_website_data_manager_new("base-data-directory", folder.c_str(),
                                                       "base-cache-directory", folder.c_str(),
                                                       nullptr);
  WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(data);
  // The context holds its own reference to the data manager, so ours is dropped here; the context
  // itself passes to the caller, which must unref it.
  g_object_unref(data);
  return context;
}

// SIGINT and SIGTERM close the window through the main loop, as its close button does.
// Watched from the start of the run, so that one that arrives while the window is still
// being made (and the main loop not yet running) ends the run as soon as it can.
class InterruptWatch {
 public:
  // GLib keeps `this` as the callback's data, so the object must stay at one address until the
  // destructor removes both sources.
  InterruptWatch()
      : interrupt_(g_unix_signal_add(SIGINT, OnSignal, this)),
        terminate_(g_unix_signal_add(SIGTERM, OnSignal, this)) {}
  ~InterruptWatch() {
    g_source_remove(interrupt_);
    g_source_remove(terminate_);
  }
  InterruptWatch(const InterruptWatch&) = delete;
  InterruptWatch& operator=(const InterruptWatch&) = delete;

  // The window a signal closes from now on; nullptr once it is gone.
  void Watch(MainWindow* window) { window_ = window; }
  bool Requested() const { return requested_; }

 private:
  // Called by the main loop, not in the signal handler itself, so stdio and GTK calls are allowed
  // here. A signal that comes before the loop runs stays pending until the context is next
  // iterated.
  static gboolean OnSignal(gpointer data) {
    std::fputs("\nCtrl+C detected. Shutting down...\n", stderr);
    std::fflush(stderr);
    auto* self = static_cast<InterruptWatch*>(data);
    self->requested_ = true;
    if (self->window_) self->window_->Close();
    // Keeps the source installed: a second signal is handled too, and the destructor's
    // g_source_remove still finds its id.
    return G_SOURCE_CONTINUE;
  }

  guint interrupt_;
  guint terminate_;
  MainWindow* window_ = nullptr;
  bool requested_ = false;
};

Status RunWindow(const desktop::WindowSettings& settings, WebKitWebContext* context, bridge::Bridge& bridge,
                 InterruptWatch& interrupts, const RunHooks& hooks) {
  TitleBarColours titleBars;
  MainWindow window(settings, context, bridge, hooks.saveDialog);
  // A signal already handled during set-up had no window to close, so the run ends here as a
  // normal close, before gtk_main could block.
  if (interrupts.Requested()) return Status::Ok();
  interrupts.Watch(&window);
  window.OnFirstLoad(hooks.loaded);
  if (hooks.created) hooks.created(window.WebView());
  window.Load();
  gtk_main();
  // The window is destroyed on return while the watch lives on in Run, so its pointer is cleared
  // first.
  interrupts.Watch(nullptr);
  // A web process that ends before the first load destroys the window, which quits the loop just
  // as a user's close does; only this text tells the two apart.
  if (!window.StartFailure().empty()) return Status::Failure(window.StartFailure());
  return Status::Ok();
}

// Runs the work once, on the frame clock's "after-paint" of the widget's window, and then
// forgets it.
struct PaintWaiter {
  std::function<void()> work;
  GdkFrameClock* clock = nullptr;
  gulong handler = 0;

  static void OnAfterPaint(GdkFrameClock*, gpointer data) {
    auto* waiter = static_cast<PaintWaiter*>(data);
    // Disconnecting comes first because it reads the waiter, and the work is moved out before the
    // delete so that it can run with nothing left registered.
    g_signal_handler_disconnect(waiter->clock, waiter->handler);
    std::function<void()> work = std::move(waiter->work);
    delete waiter;
    work();
  }
};

}  // namespace

void RunAfterNextPaint(GtkWidget* widget, std::function<void()> work) {
  GdkFrameClock* clock = gtk_widget_get_frame_clock(gtk_widget_get_toplevel(widget));
  // A widget whose toplevel is not realized has no frame clock, so the work runs at once, inside
  // this call.
  if (clock == nullptr) {
    work();
    return;
  }
  auto* waiter = new PaintWaiter{std::move(work), clock, 0};
  waiter->handler = g_signal_connect(clock, "after-paint", G_CALLBACK(PaintWaiter::OnAfterPaint), waiter);
  // Asks for a frame even if nothing needs redrawing; otherwise "after-paint" might not come until
  // something else changed.
  gdk_frame_clock_request_phase(clock, GDK_FRAME_CLOCK_PHASE_PAINT);
}

Status Run(const desktop::WindowSettings& settings, const BindObjects& bind, const RunHooks& hooks) {
  const std::string executable = ExecutableName(settings.title);
  g_set_prgname(executable.c_str());
  g_set_application_name(settings.title.c_str());
  InterruptWatch interrupts;
  if (Status opened = OpenDisplay(); !opened) return opened;
  WebKitRuntimePlatform platform;
  if (Status checked = desktop::CheckRuntime(platform, desktop::WebKitGtkProduct(kMinimumWebKitGtk)); !checked) {
    return checked;
  }

  MainLoopExecutor executor(g_main_context_default());
  // Optional so that they can be built inside the try block yet live until Run returns. The bridge
  // comes first, as the server is given its runtime script.
  std::optional<bridge::Bridge> bridge;
  std::optional<server::PageServer> server;
  try {
    bridge.emplace(bind(), executor);
    server.emplace(server::BuiltInPageFiles(), bridge::WebKitMessagingScript(),
                   bridge->RuntimeScript());
  } catch (const std::exception& error) {
    return Status::Failure(error.what());
  }

  WebKitWebContext* context = NewWebContext(executable);
  RegisterPageScheme(context, *server);
  const Status ran = RunWindow(settings, context, *bridge, interrupts, hooks);
  g_object_unref(context);
  return ran;
}

}  // namespace shell::gtk

namespace shell::desktop {

base::Status RunShell(const WindowSettings& settings, const BindObjects& bind,
                      const AfterFirstPaint& afterFirstPaint) {
  gtk::RunHooks hooks;
  if (afterFirstPaint) {
    // Capturing by reference holds because Run blocks until the loop has ended; RunAfterNextPaint
    // takes its own copy of the work.
    hooks.loaded = [&afterFirstPaint](WebKitWebView* view) { gtk::RunAfterNextPaint(GTK_WIDGET(view), afterFirstPaint); };
  }
  return gtk::Run(settings, bind, hooks);
}

}  // namespace shell::desktop
