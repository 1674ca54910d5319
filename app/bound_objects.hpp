#pragma once

#include <memory>

#include "shell/bridge/binding_table.hpp"

namespace debt {
class Debt;
}
namespace notes {
class Note;
}
namespace plan {
class Planner;
}
namespace ledger {
class Payments;
}
namespace settings {
class Settings;
}

namespace app {

// The objects the page can call through the bridge, built on the user's files in the home
// directory: the debt service on debt.db, the notes object on debt-notes.txt, the payoff
// planner (its choices in the config folder), the payments recorded in debt.db and the user's
// settings (settings.json in the config folder). The one place that knows which objects the
// page sees: a new object is a member here and is built and bound in bound_objects.cpp.
class BoundObjects {
 public:
  // Loads the debt list at once: the first run creates debt.db and imports debt.json.
  BoundObjects();
  ~BoundObjects();
  BoundObjects(const BoundObjects&) = delete;
  BoundObjects& operator=(const BoundObjects&) = delete;

  // A table binding every public operation of every object under
  // "<namespace>.<Type>.<Operation>", the debt service first, then the notes object, the
  // planner, the payments and the settings. The objects must outlive every bridge built on it.
  shell::bridge::BindingTable Bindings();

 private:
  std::unique_ptr<debt::Debt> debt_;
  std::unique_ptr<notes::Note> notes_;
  std::unique_ptr<plan::Planner> planner_;  // plans from debt_
  std::unique_ptr<ledger::Payments> payments_;  // changes debt_'s totals, in the same file
  std::unique_ptr<settings::Settings> settings_;
};

}  // namespace app
