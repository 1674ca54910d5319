#include "shell/bridge/bridge.hpp"

#include <condition_variable>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>

#include "base/tagged_log.hpp"
#include "shell/bridge/call_decoder.hpp"
#include "shell/bridge/page_scripts.hpp"

namespace shell::bridge {
namespace {

struct Job {
  std::string message;
  std::shared_ptr<AnswerSink> sink;
};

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
    return InternalError("internal error in '" + operation.fullName + "'");
  }
}

}  // namespace

// Shared with the workers, so that whatever a worker touches outlives the bridge object.
struct Bridge::State {
  State(BindingTable boundTable, Executor& hostExecutor)
      : table(std::move(boundTable)), executor(hostExecutor) {}

  BindingTable table;
  Executor& executor;
  std::mutex mutex;
  std::condition_variable idle;
  size_t running = 0;

  void Run(const Job& job);
  void Refuse(const Job& job, const std::string& why);
  Outcome Answer(const Operation& operation, const CallMessage& call);
  void Deliver(std::shared_ptr<AnswerSink> sink, std::string answer);
  void Started();
  void Finished();
  void WaitUntilIdle();
};

void Bridge::State::Run(const Job& job) {
  std::string whyNot;
  const auto call = ParseCallMessage(job.message, whyNot);
  if (!call) {
    base::tagged_log::Error("bridge: dropped a call message: " + whyNot);
    return;
  }
  const Operation* operation = table.Find(call->method);
  if (!operation) {
    base::tagged_log::Error("method '" + call->method + "' not registered");
    return;
  }
  Deliver(job.sink, EncodeAnswer(call->id, Answer(*operation, *call)));
}

Outcome Bridge::State::Answer(const Operation& operation, const CallMessage& call) {
  std::vector<Argument> args;
  if (const auto error = DecodeArguments(operation, call.params, args)) {
    Outcome refused{"null", std::string(kArgumentErrorPrefix) + *error};
    base::tagged_log::Error(refused.error);
    return refused;
  }
  return Invoke(operation, args);
}

// Answers a call that could not be run at all with `why`, when it is a call.
void Bridge::State::Refuse(const Job& job, const std::string& why) {
  std::string whyNot;
  if (const auto call = ParseCallMessage(job.message, whyNot)) {
    Deliver(job.sink, EncodeAnswer(call->id, InternalError(why)));
  } else {
    base::tagged_log::Error("bridge: " + why);
  }
}

void Bridge::State::Deliver(std::shared_ptr<AnswerSink> sink, std::string answer) {
  executor.Post([sink = std::move(sink), answer = std::move(answer)] { sink->Deliver(answer); });
}

void Bridge::State::Started() {
  std::lock_guard lock(mutex);
  ++running;
}

void Bridge::State::Finished() {
  std::lock_guard lock(mutex);
  if (--running == 0) idle.notify_all();
}

void Bridge::State::WaitUntilIdle() {
  std::unique_lock lock(mutex);
  idle.wait(lock, [this] { return running == 0; });
}

Bridge::Bridge(BindingTable table, Executor& executor)
    : state_(std::make_shared<State>(std::move(table), executor)),
      description_(state_->table.DescriptionJson()),
      runtimeScript_(shell::bridge::RuntimeScript(description_)) {}

Bridge::~Bridge() { state_->WaitUntilIdle(); }

void Bridge::HandleMessage(std::string message, std::shared_ptr<AnswerSink> sink) {
  auto job = std::make_shared<Job>(Job{std::move(message), std::move(sink)});
  state_->Started();
  try {
    std::thread([state = state_, job]() mutable {
      try {
        state->Run(*job);
      } catch (const std::exception& error) {
        base::tagged_log::Error(std::string("bridge: a call failed: ") + error.what());
      }
      job.reset();
      state->Finished();
    }).detach();
  } catch (const std::system_error& error) {
    state_->Finished();
    state_->Refuse(*job, std::string("internal error: cannot start a worker: ") + error.what());
  }
}

const std::string& Bridge::DescriptionJson() const { return description_; }

const std::string& Bridge::RuntimeScript() const { return runtimeScript_; }

}  // namespace shell::bridge
