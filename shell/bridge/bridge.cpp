#include "shell/bridge/bridge.hpp"

#include <exception>

#include "base/tagged_log.hpp"
#include "shell/bridge/call_decoder.hpp"
#include "shell/bridge/page_scripts.hpp"

namespace shell::bridge {
namespace {

Outcome InternalError(std::string text) {
  base::tagged_log::Error("bridge: " + text);
  return {"null", std::move(text)};
}

// An operation that throws answers its call with an error; the bridge goes on.
Outcome Invoke(const Operation& operation, std::vector<Argument>& args) {
  try {
    return operation.invoke(args);
  } catch (const std::exception& error) {
    return InternalError("internal error in '" + operation.fullName + "': " + error.what());
  } catch (...) {
    // A thrown value that is no std::exception has no text to add. It has to be caught here, since
    // RunGuarded lets such values through.
    return InternalError("internal error in '" + operation.fullName + "'");
  }
}

// Decoding comes first because `invoke` indexes the arguments and reads their kinds without a
// check of its own; a mismatch never reaches the operation. The vector belongs to this one call,
// so text arguments can be moved out of it.
Outcome Answer(const Operation& operation, const CallMessage& call) {
  std::vector<Argument> args;
  if (const auto error = DecodeArguments(operation, call.params, args)) {
    Outcome refused{"null", std::string(kArgumentErrorPrefix) + *error};
    base::tagged_log::Error(refused.error);
    return refused;
  }
  return Invoke(operation, args);
}

}  // namespace

// Members are initialised in the order they are declared: the description reads the member table_,
// as the parameter has been moved from by then, and the script reads the finished description.
Bridge::Bridge(BindingTable table, Executor& executor, BridgeCapacity capacity)
    : table_(std::move(table)),
      executor_(executor),
      description_(table_.DescriptionJson()),
      runtimeScript_(shell::bridge::RuntimeScript(description_)),
      workers_(capacity.workers, capacity.waitingCalls) {}

Bridge::~Bridge() = default;

void Bridge::HandleMessage(std::string message, std::shared_ptr<AnswerSink> sink) {
  auto job = std::make_shared<Job>(Job{std::move(message), std::move(sink)});
  if (workers_.TryPost([this, job] { RunGuarded(*job); })) {
    refusing_ = false;
    return;
  }
  // A burst of calls past the queue's room is logged once, on its first refusal; the next
  // call taken ends the burst.
  if (!refusing_) base::tagged_log::Error("bridge: " + std::string(kBusy));
  refusing_ = true;
  Refuse(*job, kBusy);
}

// Catches what fails outside the operation itself, such as running out of memory while encoding.
// That call is logged and gets no answer.
void Bridge::RunGuarded(const Job& job) {
  try {
    Run(job);
  } catch (const std::exception& error) {
    base::tagged_log::Error(std::string("bridge: a call failed: ") + error.what());
  }
}

void Bridge::Run(const Job& job) {
  std::string whyNot;
  const auto call = ParseCallMessage(job.message, whyNot);
  if (!call) {
    base::tagged_log::Error("bridge: dropped a call message: " + whyNot);
    return;
  }
  const Operation* operation = table_.Find(call->method);
  if (!operation) {
    base::tagged_log::Error("method '" + call->method + "' not registered");
    return;
  }
  Deliver(job.sink, EncodeAnswer(call->id, Answer(*operation, *call)));
}

// Answers a call that could not be run at all with `why`, when it is a call (the caller logs).
void Bridge::Refuse(const Job& job, std::string_view why) {
  std::string whyNot;
  if (const auto call = ParseCallMessage(job.message, whyNot)) {
    Deliver(job.sink, EncodeAnswer(call->id, Outcome{"null", std::string(why)}));
  }
}

void Bridge::Deliver(std::shared_ptr<AnswerSink> sink, std::string answer) {
  executor_.Post([sink = std::move(sink), answer = std::move(answer)] { sink->Deliver(answer); });
}

const std::string& Bridge::DescriptionJson() const { return description_; }

const std::string& Bridge::RuntimeScript() const { return runtimeScript_; }

}  // namespace shell::bridge
