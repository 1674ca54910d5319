// tallowin: builds the objects the page calls, then hands them with the window settings to
// the desktop shell, which runs until the window closes.
#include <cstdio>
#include <thread>

#include "app/bound_objects.hpp"
#include "base/platform.hpp"
#include "main_window_settings.hpp"
#include "shell/desktop/shell.hpp"

int main() {
  base::KeepNewFilesPrivate();  // what the program and its web view create is the user's alone
  // Built before any window exists: the first run creates debt.db and imports debt.json.
  app::BoundObjects objects;
  // The day's backup is made once the window shows its page, beside it rather than before it.
  std::thread afterPaint;
  const base::Status status = shell::desktop::RunShell(
      kMainWindowSettings, [&objects] { return objects.Bindings(); },
      [&] { afterPaint = std::thread([&objects] { objects.AfterFirstPaint(); }); });
  if (afterPaint.joinable()) afterPaint.join();
  if (!status) std::fprintf(stderr, "Error: %s\n", status.message().c_str());
  return 0;
}
