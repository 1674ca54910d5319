#pragma once

#include <windows.h>

#include <functional>
#include <optional>

#include "base/status.hpp"
#include "shell/bridge/binding_table.hpp"
#include "shell/desktop/shell.hpp"
#include "shell/webview2/runtime_platform.hpp"
#include "shell/webview2/title_bar.hpp"
#include "shell/webview2/web_view.hpp"

namespace shell::webview2 {

using desktop::BindObjects;

// Stand-ins for tests: whatever is set replaces the real thing.
struct RunHooks {
  std::optional<RuntimeSystem> runtime;   // instead of the loader and the real message boxes
  EnvironmentFactory environment;         // instead of the loader's web view environment
  std::optional<TitleBarSystem> titleBar;
  std::function<void(HWND)> created;      // the window exists, hidden; the web view is asked for
  std::function<void(HWND)> shown;        // right after the window was first shown
};

// The shell's one blocking run on Windows: declares DPI awareness, loads
// WebView2Loader.dll from beside the executable, checks the runtime (Part of the check: the
// questions, the download, the signature, the installer), binds the objects, serves the
// built-in page files on the page origin, opens the window hidden, shows it once the first
// navigation has completed and runs the message loop until the window closes (its close
// button or a console interrupt). Returns a failure, without a window, when start-up cannot
// finish. Call once, on the main thread.
base::Status Run(const desktop::WindowSettings& settings, const BindObjects& bind,
                 const RunHooks& hooks = {});

// The web view's profile folder: <AppData>\<executable's file name>; empty without AppData.
std::wstring ProfileFolder();

}  // namespace shell::webview2
