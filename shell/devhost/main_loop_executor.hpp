#pragma once

#include <glib.h>

#include <functional>

#include "shell/bridge/host.hpp"

namespace shell::devhost {

// Runs posted tasks on the thread that iterates `context`, always later, never inside Post
// (a task posted from the loop's own thread still waits for the next iteration).
class MainLoopExecutor : public bridge::Executor {
 public:
  explicit MainLoopExecutor(GMainContext* context);
  ~MainLoopExecutor() override;
  MainLoopExecutor(const MainLoopExecutor&) = delete;
  MainLoopExecutor& operator=(const MainLoopExecutor&) = delete;

  void Post(std::function<void()> task) override;

 private:
  GMainContext* context_;
};

}  // namespace shell::devhost
