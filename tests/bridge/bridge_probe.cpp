// A host for the bridge's page-side tests: it prints the page scripts of a small probe object,
// or carries calls over standard input and output the way a window would. Each input line is a
// call message; each output line is the script the WebKit host would evaluate for an answer.
//
//   bridge_probe runtime-script | messaging-script | serve
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <functional>
#include <iostream>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>

#include "shell/bridge/bridge.hpp"
#include "shell/bridge/page_scripts.hpp"

namespace {

// Its operations cover the ways a call can end: with a value, a failure, no result, a delay or an
// exception.
class Probe {
 public:
  std::string Echo(std::string text) { return text; }
  std::string Pair(int64_t first, int64_t second) { return std::to_string(first) + "," + std::to_string(second); }
  base::Status Fail(std::string message) { return base::Status::Failure(std::move(message)); }
  void Nothing() {}
  std::string Slow(int64_t milliseconds) {
    // Keeps the delay between 0 and 5000 ms: -5 sleeps not at all and 9000 sleeps five seconds.
    std::this_thread::sleep_for(std::chrono::milliseconds(std::clamp<int64_t>(milliseconds, 0, 5000)));
    return "slow";
  }
  std::string Throw() { throw std::runtime_error("probe failure"); }
};

class Other {
 public:
  std::string Ping() { return "pong"; }
};

// Runs posted tasks one at a time, in order, on the thread that calls `Run`; `Post` may be called
// from other threads.
class MainLoop : public shell::Executor {
 public:
  void Post(std::function<void()> task) override {
    {
      std::lock_guard lock(mutex_);
      tasks_.push_back(std::move(task));
    }
    posted_.notify_one();
  }

  // Stopping is itself a task, so the tasks posted before it run first. It also means `running_`
  // is changed on the loop's own thread and needs no lock.
  void Quit() {
    Post([this] { running_ = false; });
  }

  void Run() {
    while (running_) {
      std::unique_lock lock(mutex_);
      posted_.wait(lock, [this] { return !tasks_.empty(); });
      auto task = std::move(tasks_.front());
      tasks_.pop_front();
      // The lock is released before the task runs, because a task may call `Post`, which takes the
      // same mutex.
      lock.unlock();
      task();
    }
  }

 private:
  std::mutex mutex_;
  std::condition_variable posted_;
  std::deque<std::function<void()>> tasks_;
  bool running_ = true;
};

class StdoutSink : public shell::bridge::AnswerSink {
 public:
  void Deliver(const std::string& answerJson) override {
    // std::endl flushes, so a reader on the other end of a pipe gets each answer at once.
    std::cout << shell::bridge::AnswerDeliveryScript(answerJson) << std::endl;
  }
};

shell::bridge::BindingTable ProbeTable(Probe& probe, Other& other) {
  shell::bridge::BindingTable table;
  table.Bind("probe", "Probe", probe)
      .Method("Echo", &Probe::Echo)
      .Method("Pair", &Probe::Pair)
      .Method("Fail", &Probe::Fail)
      .Method("Nothing", &Probe::Nothing)
      .Method("Slow", &Probe::Slow)
      .Method("Throw", &Probe::Throw);
  table.Bind("probe", "Other", other).Method("Ping", &Other::Ping);
  return table;
}

// Reading standard input blocks, so it has a thread of its own, while messages are handled and
// answers delivered on the calling thread through the loop.
void Serve(shell::bridge::Bridge& bridge, MainLoop& loop) {
  auto sink = std::make_shared<StdoutSink>();
  std::thread reader([&] {
    std::string line;
    while (std::getline(std::cin, line)) {
      // `line` is copied into the task because the reader overwrites it with the next read.
      loop.Post([&bridge, sink, line] { bridge.HandleMessage(line, sink); });
    }
    loop.Quit();
  });
  loop.Run();
  // `Quit` is the reader's last act, so once the loop has ended this wait is short.
  reader.join();
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  Probe probe;
  Other other;
  MainLoop loop;
  // Declared after the loop and the bound objects, so it is destroyed before them and a call still
  // running can use them.
  shell::bridge::Bridge bridge(ProbeTable(probe, other), loop);
  if (mode == "runtime-script") {
    std::cout << bridge.RuntimeScript();
  } else if (mode == "messaging-script") {
    std::cout << shell::bridge::WebKitMessagingScript();
  } else if (mode == "serve") {
    Serve(bridge, loop);
  } else {
    std::cerr << "usage: bridge_probe runtime-script | messaging-script | serve\n";
    return 2;
  }
  return 0;
}
