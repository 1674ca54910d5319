/*
 * Wraps each task in a one-shot GLib source on the given context.
 */
#include "shell/common/main_loop_executor.hpp"

#include <utility>

namespace shell {
namespace {

using Task = std::function<void()>;

gboolean RunTask(gpointer data) {
  (*static_cast<Task*>(data))();
  return G_SOURCE_REMOVE;
}

void FreeTask(gpointer data) { delete static_cast<Task*>(data); }

}  // namespace

MainLoopExecutor::MainLoopExecutor(GMainContext* context)
    : context_(g_main_context_ref(context)) {}

MainLoopExecutor::~MainLoopExecutor() { g_main_context_unref(context_); }

void MainLoopExecutor::Post(Task task) {
  GSource* source = g_idle_source_new();
  // Idle sources start at a lower priority, where busy sources could keep tasks waiting.
  g_source_set_priority(source, G_PRIORITY_DEFAULT);
  // GLib calls FreeTask when the source is destroyed, whether or not the task ran.
  g_source_set_callback(source, RunTask, new Task(std::move(task)), FreeTask);
  g_source_attach(source, context_);
  g_source_unref(source);
}

}  // namespace shell
