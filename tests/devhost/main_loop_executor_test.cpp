/*
 * Tests an executor whose posted tasks run on the thread that iterates a GLib main context. The
 * fixture iterates its own context by hand, so a posted task waits until the test lets the loop
 * turn.
 */
#include "shell/common/main_loop_executor.hpp"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace shell::devhost {
namespace {

// A private context, iterated by this thread: it stands for the host's main loop.
class MainLoopExecutorTest : public ::testing::Test {
 protected:
  MainLoopExecutorTest() : context_(g_main_context_new()) {
    g_main_context_push_thread_default(context_);
  }
  ~MainLoopExecutorTest() override {
    g_main_context_pop_thread_default(context_);
    g_main_context_unref(context_);
  }
  void RunUntil(const bool& done) {
    // TRUE makes an iteration block until a source is ready. The tasks run on this thread, so a
    // plain bool read through the reference is enough.
    for (int i = 0; i < 10000 && !done; ++i) g_main_context_iteration(context_, TRUE);
  }
  GMainContext* context_;
};

TEST_F(MainLoopExecutorTest, RunsTasksFromWorkersOnTheLoopThreadInOrder) {
  MainLoopExecutor executor(context_);
  std::vector<int> ran;
  std::vector<std::thread::id> threads;
  bool done = false;
  std::thread worker([&] {
    for (int i = 0; i < 3; ++i) {
      // Copies i, because the loop moves on before the task runs.
      executor.Post([&, i] {
        ran.push_back(i);
        threads.push_back(std::this_thread::get_id());
      });
    }
    // Posted last, so with order kept, done implies that the three tasks have run.
    executor.Post([&] { done = true; });
  });
  RunUntil(done);
  worker.join();
  EXPECT_EQ(ran, (std::vector<int>{0, 1, 2}));
  for (std::thread::id id : threads) EXPECT_EQ(id, std::this_thread::get_id());
}

TEST_F(MainLoopExecutorTest, ATaskPostedOnTheLoopThreadWaitsForTheLoop) {
  MainLoopExecutor executor(context_);
  bool done = false;
  executor.Post([&] { done = true; });
  EXPECT_FALSE(done);
  RunUntil(done);
  EXPECT_TRUE(done);
}

TEST_F(MainLoopExecutorTest, TasksNeverRunAreFreed) {
  auto shared = std::make_shared<int>(1);
  {
    // This context is never iterated, so releasing the task's copy of shared falls to the
    // clean-up.
    GMainContext* other = g_main_context_new();
    {
      MainLoopExecutor executor(other);
      executor.Post([shared] {});
      EXPECT_EQ(shared.use_count(), 2);
    }
    g_main_context_unref(other);
  }
  EXPECT_EQ(shared.use_count(), 1);
}

}  // namespace
}  // namespace shell::devhost
