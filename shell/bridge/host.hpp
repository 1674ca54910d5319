#pragma once

#include <string>

namespace shell::bridge {

// Hands one answer, a JSON text, to the page-side half. Called on the main loop only.
class AnswerSink {
 public:
  virtual ~AnswerSink() = default;
  virtual void Deliver(const std::string& answerJson) = 0;
};

}  // namespace shell::bridge
