#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "shell/bridge/host.hpp"
#include "shell/common/executor.hpp"

namespace test_support {

// The host's main loop, played by the test thread: Post queues, RunUntil runs the queue.
class QueueExecutor : public shell::Executor {
 public:
  void Post(std::function<void()> task) override {
    {
      std::lock_guard lock(mutex_);
      tasks_.push_back(std::move(task));
    }
    posted_.notify_all();
  }

  // Runs posted tasks on this thread until `done` holds or `timeout` passes.
  bool RunUntil(const std::function<bool()>& done,
                std::chrono::milliseconds timeout = std::chrono::seconds(20)) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
      std::unique_lock lock(mutex_);
      if (!posted_.wait_until(lock, deadline, [this] { return !tasks_.empty(); })) return done();
      auto task = std::move(tasks_.front());
      tasks_.pop_front();
      lock.unlock();
      task();
    }
    return true;
  }

 private:
  std::mutex mutex_;
  std::condition_variable posted_;
  std::deque<std::function<void()>> tasks_;
};

// Collects answers; touched only on the (test) main loop.
class CollectingSink : public shell::bridge::AnswerSink {
 public:
  void Deliver(const std::string& answerJson) override { answers.push_back(answerJson); }
  std::vector<std::string> answers;
};

}  // namespace test_support
