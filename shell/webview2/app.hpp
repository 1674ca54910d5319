#pragma once

#include <windows.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include "base/status.hpp"
#include "shell/bridge/binding_table.hpp"
#include "shell/desktop/shell.hpp"
#include "shell/webview2/runtime_platform.hpp"
#include "shell/webview2/title_bar.hpp"
#include "shell/webview2/web_view.hpp"

namespace shell::webview2 {

using desktop::BindObjects;

// How long the window waits hidden for the page's first navigation before it is shown anyway.
inline constexpr std::chrono::milliseconds kFirstShowLimit = std::chrono::seconds(15);

// Stand-ins for tests: whatever is set replaces the real thing.
struct RunHooks {
  std::optional<RuntimeSystem> runtime;   // instead of the loader and the real message boxes
  EnvironmentFactory environment;         // instead of the loader's web view environment
  std::optional<TitleBarSystem> titleBar;
  std::function<void(HWND)> created;      // the window exists, hidden; the web view is asked for
  std::function<void(HWND)> shown;        // right after the window was first shown
  std::optional<std::chrono::milliseconds> firstShowLimit;  // instead of kFirstShowLimit
  // Instead of MessageBoxW for the box that ends the run when the web view has stopped.
  std::function<int(HWND owner, const std::wstring& caption, const std::wstring& text, UINT style)>
      messageBox;
};

// The shell's one blocking run on Windows: declares DPI awareness, loads
// WebView2Loader.dll from beside the executable, checks the runtime (Part of the check: the
// questions, the download, the signature, the installer), binds the objects, serves the
// built-in page files on the page origin, opens the window hidden, shows it once the first
// navigation has completed and runs the message loop until the window closes (its close
// button or a console interrupt). Returns a failure, without a window, when start-up cannot
// finish. Call once, on the main thread.
//
// The window is shown without the page, and the reason logged, when no navigation has
// completed within kFirstShowLimit. When the web view's browser process ends, the window
// (shown if it was not yet) says so in an error box and the process ends with exit status 1.
base::Status Run(const desktop::WindowSettings& settings, const BindObjects& bind,
                 const RunHooks& hooks = {});

// The web view's profile folder: <AppData>\<executable's file name>; empty without AppData.
std::wstring ProfileFolder();

}  // namespace shell::webview2
