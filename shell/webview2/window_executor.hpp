#pragma once

#include <windows.h>

#include <deque>
#include <functional>
#include <mutex>

#include "shell/common/executor.hpp"

namespace shell::webview2 {

// Runs posted tasks on the thread that created it (the window's thread), from its message
// loop, through a message-only window of its own. A task is always queued, never run inside
// Post. Tasks still queued when the executor goes are dropped without running.
class WindowExecutor : public Executor {
 public:
  WindowExecutor();
  ~WindowExecutor() override;
  WindowExecutor(const WindowExecutor&) = delete;
  WindowExecutor& operator=(const WindowExecutor&) = delete;

  void Post(std::function<void()> task) override;

 private:
  static LRESULT CALLBACK WindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  void RunQueued();

  HWND window_ = nullptr;
  std::mutex mutex_;
  std::deque<std::function<void()>> tasks_;
  bool wakeUpPending_ = false;  // one message at a time wakes the loop for the whole queue
};

}  // namespace shell::webview2
