// tallowin: builds the objects the page calls, then hands them with the window settings to
// the desktop shell, which runs until the window closes.
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>

#include "app/bound_objects.hpp"
#include "app/main_window_settings.hpp"
#include "base/platform.hpp"
#include "shell/desktop/shell.hpp"

namespace {

// How long the work after the first paint waits, so that the page's own first frames (drawn
// by the web view's processes after the window's) have the machine to themselves.
constexpr std::chrono::seconds kQuietAfterFirstPaint{1};

// The work that follows the first paint (the day's backup), on a thread of its own at a lower
// priority. A window closed before it began skips it; one that began is waited for.
class AfterPaint {
 public:
  explicit AfterPaint(app::BoundObjects& objects) : objects_(objects) {}
  ~AfterPaint() {
    {
      std::lock_guard lock(mutex_);
      closing_ = true;
    }
    closed_.notify_all();
    if (thread_.joinable()) thread_.join();
  }

  void Start() {
    thread_ = std::thread([this] {
      base::LowerThisThreadsPriority();
      std::unique_lock lock(mutex_);
      if (closed_.wait_for(lock, kQuietAfterFirstPaint, [this] { return closing_; })) return;
      lock.unlock();
      objects_.AfterFirstPaint();
    });
  }

 private:
  app::BoundObjects& objects_;
  std::mutex mutex_;
  std::condition_variable closed_;
  bool closing_ = false;
  std::thread thread_;
};

}  // namespace

int main() {
  base::KeepNewFilesPrivate();  // what the program and its web view create is the user's alone
  // Built before any window exists: the first run creates debt.db and imports debt.json.
  app::BoundObjects objects;
  base::Status status = base::Status::Ok();
  {
    AfterPaint afterPaint(objects);
    status = shell::desktop::RunShell(app::kMainWindowSettings, [&objects] { return objects.Bindings(); },
                                      [&afterPaint] { afterPaint.Start(); });
  }
  if (!status) std::fprintf(stderr, "Error: %s\n", status.message().c_str());
  return 0;
}
