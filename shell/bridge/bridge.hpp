#pragma once

#include <memory>
#include <string>

#include "shell/bridge/binding_table.hpp"
#include "shell/bridge/host.hpp"

namespace shell::bridge {

// The native half of the bridge.
//
// A call message is a JSON object {"id":"<text>","method":"<full name>","params":[...]}; its
// answer is {"id":"<same id>","result":<JSON>,"error":"<text>"}, error empty on success.
//
// HandleMessage runs on the host's main loop: it starts a worker of its own for the call and
// returns at once. The worker decodes the arguments, runs the operation (no lock is held
// around it; calls run side by side), encodes the answer and posts it through the executor,
// so the sink's Deliver runs on the main loop. Answers come back in the order the calls finish.
//
// What gets no answer (logged at error level through the shell's log): a message that is not
// such an object, and a method name that matches no operation. An operation that throws is
// answered with an error text and the bridge goes on.
//
// The executor must outlive the bridge; the destructor waits for the calls still running.
class Bridge {
 public:
  Bridge(BindingTable table, Executor& executor);
  ~Bridge();
  Bridge(const Bridge&) = delete;
  Bridge& operator=(const Bridge&) = delete;

  void HandleMessage(std::string message, std::shared_ptr<AnswerSink> sink);

  // The description of the bound operations (BindingTable::DescriptionJson).
  const std::string& DescriptionJson() const;

  // The runtime script for this bridge's operations (see page_scripts.hpp).
  const std::string& RuntimeScript() const;

 private:
  struct State;
  std::shared_ptr<State> state_;
  std::string description_;
  std::string runtimeScript_;
};

}  // namespace shell::bridge
