#pragma once

#include <functional>
#include <memory>

#include "base/clock.hpp"
#include "shell/bridge/binding_table.hpp"

namespace debt {
class Debt;
class Deletions;
}
namespace notes {
class Note;
}
namespace plan {
class Planner;
}
namespace ledger {
class Payments;
class Statements;
}
namespace settings {
class Settings;
}
namespace backup {
class Backups;
}
namespace terms {
class Terms;
}

namespace app {

// The objects the page can call through the bridge, built on the user's files in the home
// directory: the debt service on debt.db, the notes object on debt-notes.txt, the payoff
// planner (its choices in the config folder), the payments recorded in debt.db and the user's
// settings (settings.json in the config folder), and the backups of all of it (in the data
// folder). The one place that knows which objects the
// page sees: a new object is a member here and is built and bound in bound_objects.cpp.
class BoundObjects {
 public:
  // Loads the debt list at once: the first run creates debt.db and imports debt.json.
  BoundObjects();
  // With `today` for the day every object takes for today (the browser host's tests fix it).
  explicit BoundObjects(std::function<base::Date()> today);
  ~BoundObjects();
  BoundObjects(const BoundObjects&) = delete;
  BoundObjects& operator=(const BoundObjects&) = delete;

  // A table binding every public operation of every object under
  // "<namespace>.<Type>.<Operation>", the debt service first, then the notes object, the
  // planner, the payments, the statement files, the settings, the backups and the debts'
  // terms. The objects must outlive every bridge built on it.
  shell::bridge::BindingTable Bindings();

  // What runs once the window shows its page, off the window's thread: the day's backup when
  // it is due (and the removal of what a cut-short one left).
  void AfterFirstPaint();

 private:
  // `deletions` are the deleted debts kept for an undo, shared by the debt service's store
  // and the backups.
  BoundObjects(std::shared_ptr<debt::Deletions> deletions, std::function<base::Date()> today);

  std::unique_ptr<debt::Debt> debt_;
  std::unique_ptr<notes::Note> notes_;
  std::unique_ptr<plan::Planner> planner_;  // plans from debt_
  std::unique_ptr<ledger::Payments> payments_;  // changes debt_'s totals, in the same file
  std::unique_ptr<ledger::Statements> statements_;  // reads statement files for debt_'s debts
  std::unique_ptr<settings::Settings> settings_;
  std::unique_ptr<backup::Backups> backups_;  // backs up before debt_ deletes a debt with entries
  std::unique_ptr<terms::Terms> terms_;  // debt_'s terms, in the same file
};

}  // namespace app
