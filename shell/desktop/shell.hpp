#pragma once

#include <functional>

#include "base/status.hpp"
#include "shell/bridge/binding_table.hpp"
#include "shell/desktop/window_settings.hpp"

namespace shell::desktop {

// Builds the bridge's table of the bound objects, in their order.
using BindObjects = std::function<bridge::BindingTable()>;

// Runs once on the window's thread, after the window has first been painted with its page;
// work that must not delay the first paint starts here (on a thread of its own).
using AfterFirstPaint = std::function<void()>;

// The desktop window's one blocking run, as the program's entry calls it: check the web view
// runtime, bind the objects, open the window on the built-in page and run until the window
// closes (no error) or start-up cannot finish (an error). Defined by the platform's window,
// shell/gtk on Linux and shell/webview2 on Windows; the build links one of them.
base::Status RunShell(const WindowSettings& settings, const BindObjects& bind,
                      const AfterFirstPaint& afterFirstPaint = {});

}  // namespace shell::desktop
