#pragma once

#include <functional>

namespace shell {

// Posts work to the host's main loop (the window's thread). Safe to call from any thread.
class Executor {
 public:
  virtual ~Executor() = default;
  virtual void Post(std::function<void()> task) = 0;
};

}  // namespace shell
