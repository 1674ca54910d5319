/*
 * Creates the program's top-level window and turns its messages into callbacks. The constructor
 * registers the class, creates the window, then places and colours it; a failure to register or
 * create is kept in created_ and leaves window_ null. WindowProcedure finds the object through a
 * pointer in the window's user data and passes the message to Handle, which calls the callbacks
 * that are set. WM_DESTROY clears both that pointer and window_, so later messages get the default
 * handling and the destructor does not destroy the window again.
 */
#include "shell/webview2/main_window.hpp"

#include <utility>

#include "base/windows_text.hpp"
#include "shell/webview2/wide_text.hpp"

namespace shell::webview2 {
namespace {

constexpr wchar_t kClassName[] = L"tallowin.window";
constexpr UINT_PTR kAfterTimer = 1;  // MainWindow::After

// Turns edges into a corner and a size: left 100, top 50, right 900, bottom 650 become 800 by 600
// at (100, 50).
desktop::Rect ToRect(const RECT& rect) {
  return {rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top};
}

}  // namespace

// Scaling comes before centring because the work area is in physical pixels: at 144 DPI, 800 by
// 600 becomes 1200 by 900, and that is the size to centre.
desktop::Rect WindowPlacement(const desktop::Rect& workArea, desktop::Size size, int dpi) {
  const desktop::Size scaled = desktop::ScaleForDpi(size, dpi);
  const desktop::Point corner = desktop::CentreOn(workArea, scaled);
  return {corner.x, corner.y, scaled.width, scaled.height};
}

MainWindow::MainWindow(const desktop::WindowSettings& settings, TitleBarSystem titleBar)
    : settings_(settings), titleBar_(std::move(titleBar)) {
  const HINSTANCE instance = GetModuleHandleW(nullptr);
  const desktop::Rgba& colour = settings_.background;
  background_ = CreateSolidBrush(RGB(colour.r, colour.g, colour.b));
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof windowClass;
  windowClass.style = CS_HREDRAW | CS_VREDRAW;
  windowClass.lpfnWndProc = WindowProcedure;
  windowClass.hInstance = instance;
  windowClass.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(kIconResource));
  windowClass.hIconSm = static_cast<HICON>(
      LoadImageW(instance, MAKEINTRESOURCEW(kIconResource), IMAGE_ICON,
                 GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON), 0));
  windowClass.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));  // IDC_ARROW
  windowClass.hbrBackground = background_;
  windowClass.lpszClassName = kClassName;
  UnregisterClassW(kClassName, instance);  // a window made before may have had other colours
  if (!RegisterClassExW(&windowClass)) {
    created_ = base::Status::Failure("cannot register the window class: " + LastErrorMessage());
    return;
  }
  // Passing `this` lets WindowProcedure connect the window to the object while this call is still
  // running, since the first messages arrive before it returns.
  window_ = CreateWindowExW(0, kClassName, base::Utf16Of(settings_.title).c_str(), WS_OVERLAPPEDWINDOW,
                            CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, nullptr,
                            nullptr, instance, this);
  if (!window_) {
    created_ = base::Status::Failure("cannot create the window: " + LastErrorMessage());
    return;
  }
  // The monitor and its DPI are read from the window itself, so it can be placed only once it
  // exists.
  PlaceForDpi();
  ApplyTitleBarColours(window_, titleBar_);
}

MainWindow::~MainWindow() {
  if (window_) {
    // With the pointer cleared first, the WM_DESTROY sent below bypasses Handle: no callback runs
    // and no quit message is posted.
    SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
    DestroyWindow(window_);
  }
  UnregisterClassW(kClassName, GetModuleHandleW(nullptr));
  if (background_) DeleteObject(background_);
}

void MainWindow::PlaceForDpi() {
  MONITORINFO monitor{};
  monitor.cbSize = sizeof monitor;
  GetMonitorInfoW(MonitorFromWindow(window_, MONITOR_DEFAULTTONEAREST), &monitor);
  const desktop::Rect place = WindowPlacement(ToRect(monitor.rcWork),
                                     {settings_.width, settings_.height},
                                     static_cast<int>(GetDpiForWindow(window_)));
  SetWindowPos(window_, nullptr, place.x, place.y, place.width, place.height,
               SWP_NOZORDER | SWP_NOACTIVATE);
}

void MainWindow::Show() {
  ShowWindow(window_, SW_SHOWNORMAL);
  SetForegroundWindow(window_);
}

void MainWindow::After(std::chrono::milliseconds delay, std::function<void()> elapsed) {
  elapsed_ = std::move(elapsed);
  // Setting a timer with the same window and number restarts it, so one timer serves every call.
  SetTimer(window_, kAfterTimer, static_cast<UINT>(delay.count()), nullptr);
}

LRESULT CALLBACK MainWindow::WindowProcedure(HWND window, UINT message, WPARAM wParam,
                                             LPARAM lParam) {
  if (message == WM_NCCREATE) {
    auto* self = static_cast<MainWindow*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
    self->window_ = window;
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
  }
  // Messages that come before WM_NCCREATE find no pointer here and go to the default handling.
  auto* self = reinterpret_cast<MainWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (!self) return DefWindowProcW(window, message, wParam, lParam);
  return self->Handle(message, wParam, lParam);
}

LRESULT MainWindow::Handle(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_SIZE:
      if (resized_) {
        RECT client;
        GetClientRect(window_, &client);
        resized_(client);
      }
      return 0;
    case WM_DPICHANGED: {
      // The proposed rectangle is already scaled for the new DPI; resizing to it brings a WM_SIZE,
      // which informs the resize callback.
      const auto* proposed = reinterpret_cast<const RECT*>(lParam);
      SetWindowPos(window_, nullptr, proposed->left, proposed->top,
                   proposed->right - proposed->left, proposed->bottom - proposed->top,
                   SWP_NOZORDER | SWP_NOACTIVATE);
      return 0;
    }
    case WM_ACTIVATE: {
      ApplyTitleBarColours(window_, titleBar_);
      // The system's own handling puts the focus on this window; it goes on to the page after.
      const LRESULT result = DefWindowProcW(window_, message, wParam, lParam);
      if (LOWORD(wParam) != WA_INACTIVE && focused_) focused_();
      return result;
    }
    case WM_SETFOCUS:
      if (focused_) focused_();
      return 0;
    case WM_MOVE:
    case WM_MOVING:
      if (moved_) moved_();
      break;
    case WM_TIMER:
      if (wParam != kAfterTimer) break;
      KillTimer(window_, kAfterTimer);
      // elapsed_ is emptied before the call, so the function may call After again without losing
      // what it has just set.
      if (auto elapsed = std::exchange(elapsed_, nullptr)) elapsed();
      return 0;
    case WM_SETTINGCHANGE:
      if (IsColourSettingChange(lParam)) ApplyTitleBarColours(window_, titleBar_);
      break;
    case WM_DESTROY:
      // The callback runs first, while window_ is still valid for it.
      if (destroying_) destroying_();
      SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
      window_ = nullptr;
      PostQuitMessage(0);
      return 0;
    default:
      break;
  }
  return DefWindowProcW(window_, message, wParam, lParam);
}

}  // namespace shell::webview2
