// tallowin: builds the debt service and the notes object, then hands them with the window
// settings to the desktop shell, which runs until the window closes.
#include <cstdio>
#include <memory>

#include "app_settings.hpp"
#include "backend/debt/debt.hpp"
#include "backend/notes/note.hpp"
#include "shell/gtk/app.hpp"

int main() {
  // Loaded before any window exists: the first run creates debt.db and imports debt.json.
  std::unique_ptr<debt::Debt> service = debt::NewDebt("debt");
  notes::Note note("debt-notes", "");
  plan::Planner planner(*service);

  const support::Status status = shell::gtk::Run(app::kWindowSettings, [&] {
    shell::bridge::BindingTable table;
    app::RegisterBoundObjects(table, *service, note, planner);
    return table;
  });
  if (!status) std::fprintf(stderr, "Error: %s\n", status.message().c_str());
  return 0;
}
