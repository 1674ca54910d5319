/*
 * Moves tasks to the creating thread by way of a window message. Post queues under the mutex and
 * posts kRunQueued; that thread's message loop hands it to WindowProcedure, which finds the
 * executor in GWLP_USERDATA and lets RunQueued take the whole queue.
 */
#include "shell/webview2/window_executor.hpp"

#include <utility>

namespace shell::webview2 {
namespace {

constexpr wchar_t kClassName[] = L"tallowin.executor";
constexpr UINT kRunQueued = WM_APP + 1;

void RegisterClassOnce() {
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof windowClass;
  windowClass.hInstance = GetModuleHandleW(nullptr);
  windowClass.lpszClassName = kClassName;
  windowClass.lpfnWndProc = DefWindowProcW;
  if (!GetClassInfoExW(windowClass.hInstance, kClassName, &windowClass)) {
    RegisterClassExW(&windowClass);
  }
}

}  // namespace

WindowExecutor::WindowExecutor() {
  RegisterClassOnce();
  window_ = CreateWindowExW(0, kClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                            GetModuleHandleW(nullptr), nullptr);
  // The pointer goes in before the procedure is switched, so WindowProcedure cannot meet
  // kRunQueued without an executor to call.
  SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  SetWindowLongPtrW(window_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&WindowProcedure));
}

WindowExecutor::~WindowExecutor() {
  DestroyWindow(window_);
  std::lock_guard lock(mutex_);
  tasks_.clear();
}

void WindowExecutor::Post(std::function<void()> task) {
  std::lock_guard lock(mutex_);
  tasks_.push_back(std::move(task));
  // The flag takes PostMessageW's result, so after a failed post the next Post tries again.
  if (!wakeUpPending_) wakeUpPending_ = PostMessageW(window_, kRunQueued, 0, 0);
}

void WindowExecutor::RunQueued() {
  std::deque<std::function<void()>> batch;
  {
    std::lock_guard lock(mutex_);
    // The tasks run outside the lock, so one may call Post without a deadlock; what it adds waits
    // for a new message, as the flag is already cleared.
    batch.swap(tasks_);
    wakeUpPending_ = false;
  }
  for (auto& task : batch) task();
}

LRESULT CALLBACK WindowExecutor::WindowProcedure(HWND window, UINT message, WPARAM wParam,
                                                 LPARAM lParam) {
  if (message == kRunQueued) {
    reinterpret_cast<WindowExecutor*>(GetWindowLongPtrW(window, GWLP_USERDATA))->RunQueued();
    return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace shell::webview2
