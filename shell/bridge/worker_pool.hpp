#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace shell::bridge {

// A fixed set of threads that run queued tasks, each task once, in the order they were
// queued (they may finish in any order). At most `capacity` tasks wait: a task offered
// beyond that is refused at once, so a caller that sends faster than tasks finish can
// neither start threads nor fill memory without limit.
//
// The destructor lets the workers finish the running and waiting tasks, then joins them.
class WorkerPool {
 public:
  // std::thread::hardware_concurrency, at least 2 (so a slow task never holds up every call).
  static size_t WorkersForThisMachine();

  // Throws std::system_error when a thread cannot be started.
  WorkerPool(size_t workers, size_t capacity);
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  // Queues `task`; false when `capacity` tasks wait already.
  bool TryPost(std::function<void()> task);

 private:
  void Work();
  void Stop();

  const size_t capacity_;
  std::mutex mutex_;
  std::condition_variable queued_;
  std::deque<std::function<void()>> tasks_;
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace shell::bridge
