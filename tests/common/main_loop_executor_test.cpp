/*
 * Posts tasks to an executor bound to a private GLib main context and iterates that context by
 * hand. This lets the tests tell apart the moment a task is queued, the moment it runs and the
 * moment it is freed.
 */
#include "shell/common/main_loop_executor.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

namespace shell {
namespace {

class MainLoopExecutorTest : public testing::Test {
 protected:
  // The context is the thread's default during a test. It must be popped before its reference is
  // dropped in TearDown.
  void SetUp() override { g_main_context_push_thread_default(context_); }
  void TearDown() override {
    g_main_context_pop_thread_default(context_);
    g_main_context_unref(context_);
  }

  void RunPending() {
    // FALSE means do not block: the call returns false once nothing was dispatched, which ends the
    // loop.
    while (g_main_context_iteration(context_, FALSE)) {
    }
  }

  GMainContext* context_ = g_main_context_new();
};

TEST_F(MainLoopExecutorTest, RunsTasksFromOtherThreadsOnTheLoopThreadInOrder) {
  MainLoopExecutor executor(context_);
  std::vector<int> order;
  std::vector<std::thread::id> threads;
  std::thread worker([&] {
    for (int i = 0; i < 3; ++i) {
      executor.Post([&order, &threads, i] {
        order.push_back(i);
        threads.push_back(std::this_thread::get_id());
      });
    }
  });
  worker.join();
  EXPECT_TRUE(order.empty());  // nothing runs until the loop iterates
  RunPending();
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));
  for (const auto& id : threads) EXPECT_EQ(id, std::this_thread::get_id());
}

TEST_F(MainLoopExecutorTest, ATaskPostedOnTheLoopThreadWaitsForTheNextIteration) {
  MainLoopExecutor executor(context_);
  bool ran = false;
  executor.Post([&] { ran = true; });
  EXPECT_FALSE(ran);
  RunPending();
  EXPECT_TRUE(ran);
}

TEST(MainLoopExecutor, TasksThatNeverRanAreFreedWithTheirContext) {
  GMainContext* context = g_main_context_new();
  auto held = std::make_shared<int>(0);
  {
    MainLoopExecutor executor(context);
    executor.Post([held] { ++*held; });
    // One owner is the local pointer, the other the copy captured by the queued task.
    EXPECT_EQ(held.use_count(), 2);
  }
  // The executor is gone, yet the count is still 2, so the queued task belongs to the context.
  EXPECT_EQ(held.use_count(), 2);
  g_main_context_unref(context);
  // Dropping the last reference destroys the context together with its pending task and the
  // captured copy.
  EXPECT_EQ(held.use_count(), 1);
  EXPECT_EQ(*held, 0);
}

}  // namespace
}  // namespace shell
