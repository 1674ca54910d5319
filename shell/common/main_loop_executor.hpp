#pragma once

#include <glib.h>

#include <functional>

#include "shell/common/executor.hpp"

namespace shell {

// Runs posted tasks on the thread that iterates `context` (the window's thread). A task is
// always queued, never run inside Post, even when posted from that thread. Tasks still
// queued when the loop has stopped never run; they are freed if the context is.
class MainLoopExecutor : public Executor {
 public:
  explicit MainLoopExecutor(GMainContext* context);
  ~MainLoopExecutor() override;
  MainLoopExecutor(const MainLoopExecutor&) = delete;
  MainLoopExecutor& operator=(const MainLoopExecutor&) = delete;

  void Post(std::function<void()> task) override;

 private:
  GMainContext* context_;
};

}  // namespace shell
