#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "shell/bridge/binding_table.hpp"
#include "shell/bridge/host.hpp"
#include "shell/bridge/worker_pool.hpp"
#include "shell/common/executor.hpp"

namespace shell::bridge {

// How many calls run at once, and how many more may wait for a worker.
struct BridgeCapacity {
  size_t workers = WorkerPool::WorkersForThisMachine();
  size_t waitingCalls = 256;
};

// The answer error of a call refused because the queue is full.
inline constexpr std::string_view kBusy = "busy";

// The native half of the bridge.
//
// A call message is a JSON object {"id":"<text>","method":"<full name>","params":[...]}; its
// answer is {"id":"<same id>","result":<JSON>,"error":"<text>"}, error empty on success.
//
// HandleMessage runs on the host's main loop: it queues the call for the bridge's workers and
// returns at once. A worker decodes the arguments, runs the operation (no lock is held
// around it; calls run side by side, as many as there are workers), encodes the answer and
// posts it through the executor, so the sink's Deliver runs on the main loop. Answers come
// back in the order the calls finish. A call that finds the queue full is answered at once
// with the error "busy" and never runs; a run of such refusals is logged once.
//
// What gets no answer (logged at error level through the shell's log): a message that is not
// such an object, and a method name that matches no operation. An operation that throws is
// answered with an error text and the bridge goes on.
//
// The executor must outlive the bridge; the destructor runs the calls still queued, waits
// for them and joins the workers.
class Bridge {
 public:
  Bridge(BindingTable table, Executor& executor, BridgeCapacity capacity = {});
  ~Bridge();
  Bridge(const Bridge&) = delete;
  Bridge& operator=(const Bridge&) = delete;

  void HandleMessage(std::string message, std::shared_ptr<AnswerSink> sink);

  // The description of the bound operations (BindingTable::DescriptionJson).
  const std::string& DescriptionJson() const;

  // The runtime script for this bridge's operations (see page_scripts.hpp).
  const std::string& RuntimeScript() const;

 private:
  struct Job {
    std::string message;
    std::shared_ptr<AnswerSink> sink;
  };

  void RunGuarded(const Job& job);
  void Run(const Job& job);
  void Refuse(const Job& job, std::string_view why);
  void Deliver(std::shared_ptr<AnswerSink> sink, std::string answer);

  const BindingTable table_;
  Executor& executor_;
  const std::string description_;
  const std::string runtimeScript_;
  bool refusing_ = false;  // the last call was refused; touched on the main loop only
  WorkerPool workers_;  // last: joined before anything the calls use goes
};

}  // namespace shell::bridge
