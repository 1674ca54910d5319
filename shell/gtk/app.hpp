#pragma once

#include <functional>

#include "base/status.hpp"
#include "shell/bridge/binding_table.hpp"
#include "shell/desktop/shell.hpp"

typedef struct _WebKitWebView WebKitWebView;
typedef struct _GtkWidget GtkWidget;

namespace shell::gtk {

using desktop::BindObjects;

class SaveDialog;

// For programs that drive the real window, such as the window tests.
struct RunHooks {
  // On the main loop, right after the web view was made, before the page loads.
  std::function<void(WebKitWebView*)> created;
  // On the main loop, once the page's first load has finished (the window is shown by then).
  std::function<void(WebKitWebView*)> loaded;
  // Answers where the page's downloads go, in place of the desktop's save dialog.
  SaveDialog* saveDialog = nullptr;
};

// Runs `work` once on the main loop, right after the widget's window has next been painted.
void RunAfterNextPaint(GtkWidget* widget, std::function<void()> work);

// The shell's one blocking run: opens the display, checks WebKitGTK, binds the objects,
// serves the built-in page files on the page origin, opens the window hidden, shows it once
// the page has loaded and runs the main loop until the window closes (its close button,
// SIGINT or SIGTERM). Returns a failure, before any window exists, when start-up cannot
// finish. Call once, on the main thread.
base::Status Run(const desktop::WindowSettings& settings, const BindObjects& bind,
                 const RunHooks& hooks = {});

}  // namespace shell::gtk
