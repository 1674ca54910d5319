#pragma once

#include <windows.h>

#include <chrono>
#include <functional>

#include "base/status.hpp"
#include "shell/desktop/geometry.hpp"
#include "shell/desktop/window_settings.hpp"
#include "shell/webview2/title_bar.hpp"

namespace shell::webview2 {

// The program's icon group in its resources.
inline constexpr int kIconResource = 3;

// The one main window: a standard overlapped window with the program's icon and no menu,
// painted with the settings' background, created hidden at its size for its DPI and centred
// on the work area of its monitor. No size limits. It follows the system: the size and
// place proposed on a DPI change, and the title bar's colours on activation, deactivation
// and a change of the colour setting. Closing it (its close button, Alt+F4, the system
// menu, WM_CLOSE) destroys it and ends the thread's message loop.
//
// What it holds hears of it through the On... callbacks, each on the window's thread.
class MainWindow {
 public:
  MainWindow(const desktop::WindowSettings& settings, TitleBarSystem titleBar);
  ~MainWindow();
  MainWindow(const MainWindow&) = delete;
  MainWindow& operator=(const MainWindow&) = delete;

  // Why the window could not be made; Ok when it exists.
  const base::Status& Created() const { return created_; }
  HWND Handle() const { return window_; }

  // Shows it in the normal state and activates it.
  void Show();
  // Called with the client area whenever the window's size changes.
  void OnResize(std::function<void(const RECT&)> resized) { resized_ = std::move(resized); }
  // Called when the window gets the keyboard focus or is activated (not when deactivated).
  void OnFocus(std::function<void()> focused) { focused_ = std::move(focused); }
  // Called while the window moves and when it has moved.
  void OnMove(std::function<void()> moved) { moved_ = std::move(moved); }
  // Called as the window is destroyed (WM_DESTROY), while it still exists.
  void OnDestroy(std::function<void()> destroying) { destroying_ = std::move(destroying); }
  // Calls `elapsed` once, `delay` from now, unless the window is gone by then; a later call
  // replaces one that has not run yet.
  void After(std::chrono::milliseconds delay, std::function<void()> elapsed);

 private:
  static LRESULT CALLBACK WindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam);
  void PlaceForDpi();

  const desktop::WindowSettings settings_;
  const TitleBarSystem titleBar_;
  HBRUSH background_ = nullptr;
  HWND window_ = nullptr;
  base::Status created_ = base::Status::Ok();
  std::function<void(const RECT&)> resized_;
  std::function<void()> focused_;
  std::function<void()> moved_;
  std::function<void()> destroying_;
  std::function<void()> elapsed_;
};

// The outer size and place of a window of `size` (device-independent pixels) at `dpi`,
// centred on `workArea`.
desktop::Rect WindowPlacement(const desktop::Rect& workArea, desktop::Size size, int dpi);

}  // namespace shell::webview2
