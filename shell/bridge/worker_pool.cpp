/*
 * Runs a bounded task queue shared by a fixed set of threads. One mutex guards the queue and the
 * stop flag; TryPost wakes one worker, Stop wakes them all and joins them.
 */
#include "shell/bridge/worker_pool.hpp"

#include <algorithm>

namespace shell::bridge {

size_t WorkerPool::WorkersForThisMachine() {
  return std::max<size_t>(2, std::thread::hardware_concurrency());
}

WorkerPool::WorkerPool(size_t workers, size_t capacity) : capacity_(capacity) {
  threads_.reserve(workers);
  try {
    for (size_t i = 0; i < workers; ++i) threads_.emplace_back([this] { Work(); });
  } catch (...) {
    // The destructor does not run when a constructor throws, and destroying a joinable std::thread
    // would end the process.
    Stop();
    throw;
  }
}

WorkerPool::~WorkerPool() { Stop(); }

void WorkerPool::Stop() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  queued_.notify_all();
  for (auto& thread : threads_) thread.join();
  threads_.clear();
}

bool WorkerPool::TryPost(std::function<void()> task) {
  {
    std::lock_guard lock(mutex_);
    if (tasks_.size() >= capacity_) return false;
    tasks_.push_back(std::move(task));
  }
  queued_.notify_one();
  return true;
}

void WorkerPool::Work() {
  for (;;) {
    std::unique_lock lock(mutex_);
    queued_.wait(lock, [this] { return stopping_ || !tasks_.empty(); });
    if (tasks_.empty()) return;  // stopping, and nothing left to run
    auto task = std::move(tasks_.front());
    tasks_.pop_front();
    // Released before the task runs, so other workers and TryPost are not held up by it.
    lock.unlock();
    task();
  }
}

}  // namespace shell::bridge
