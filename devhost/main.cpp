// tallowin-devhost: the program's bound objects, page server and bridge behind a loopback
// HTTP server, so the page runs in any browser (development, end-to-end tests).
#include <glib-unix.h>
#include <glib.h>

#include <csignal>
#include <cstdio>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "app/bound_objects.hpp"
#include "devhost/access.hpp"
#include "devhost/loopback_server.hpp"
#include "devhost/messaging_script.hpp"
#include "devhost/options.hpp"
#include "shell/bridge/bridge.hpp"
#include "shell/common/main_loop_executor.hpp"
#include "shell/server/page_files/built_in_page_files.hpp"
#include "shell/server/page_server.hpp"

namespace {

using namespace shell;

gboolean QuitLoop(gpointer loop) {
  g_main_loop_quit(static_cast<GMainLoop*>(loop));
  return G_SOURCE_CONTINUE;
}

// The main loop, ended by SIGINT or SIGTERM. The signals are taken over as soon as this
// exists, so a signal right after the URL is printed still ends the run cleanly.
class SignalledLoop {
 public:
  SignalledLoop()
      : loop_(g_main_loop_new(nullptr, FALSE)),
        interrupt_(g_unix_signal_add(SIGINT, QuitLoop, loop_)),
        terminate_(g_unix_signal_add(SIGTERM, QuitLoop, loop_)) {}
  ~SignalledLoop() {
    g_source_remove(interrupt_);
    g_source_remove(terminate_);
    g_main_loop_unref(loop_);
  }
  SignalledLoop(const SignalledLoop&) = delete;
  SignalledLoop& operator=(const SignalledLoop&) = delete;

  void Run() { g_main_loop_run(loop_); }

 private:
  GMainLoop* loop_;
  guint interrupt_;
  guint terminate_;
};

int Run(const devhost::Options& options) {
  SignalledLoop loop;
  // The same objects as the program's start-up, on the same files of the same HOME.
  app::BoundObjects objects(options.today ? std::function<base::Date()>([day = *options.today] { return day; })
                                          : std::function<base::Date()>(base::LocalToday));
  shell::MainLoopExecutor executor(g_main_context_default());
  bridge::BridgeCapacity capacity;
  capacity.workers = options.bridgeWorkers.value_or(capacity.workers);
  capacity.waitingCalls = options.bridgeWaiting.value_or(capacity.waitingCalls);
  bridge::Bridge bridge(objects.Bindings(), executor, capacity);
  std::string token = devhost::NewRunToken();
  server::PageServer pages(server::BuiltInPageFiles(),
                           devhost::SocketMessagingScript(devhost::kSocketPath, token),
                           bridge.RuntimeScript());
  devhost::LoopbackServer http(
      {std::string(server::PageServer::kMessagingScriptPath), std::string(devhost::kSocketPath)},
      token, [&pages](const server::Request& request) { return pages.Handle(request); },
      [&bridge](std::string message, std::shared_ptr<bridge::AnswerSink> sink) {
        bridge.HandleMessage(std::move(message), std::move(sink));
      });

  std::string error;
  if (!http.Listen(options.port, error)) {
    std::fprintf(stderr, "Error: %s\n", error.c_str());
    return 1;
  }
  // The program makes the day's backup once its window shows the page; here it is made
  // before the URL is told, so that a page opened on it always finds it made.
  objects.AfterFirstPaint();
  std::printf("%s\n", http.Url().c_str());
  std::fflush(stdout);
  loop.Run();
  return 0;  // the bridge waits for the calls still running before the objects go
}

}  // namespace

int main(int argc, char** argv) {
  std::optional<devhost::Options> options =
      devhost::ParseOptions(std::vector<std::string>(argv + 1, argv + argc));
  if (!options) {
    std::fputs(devhost::kUsage, stderr);
    return 2;
  }
  try {
    return Run(*options);
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "Error: %s\n", failure.what());
    return 1;
  }
}
