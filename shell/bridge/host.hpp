#pragma once

#include <functional>
#include <string>

namespace shell::bridge {

// Posts work to the host's main loop (the window's thread). Safe to call from any thread.
class Executor {
 public:
  virtual ~Executor() = default;
  virtual void Post(std::function<void()> task) = 0;
};

// Hands one answer, a JSON text, to the page-side half. Called on the main loop only.
class AnswerSink {
 public:
  virtual ~AnswerSink() = default;
  virtual void Deliver(const std::string& answerJson) = 0;
};

}  // namespace shell::bridge
