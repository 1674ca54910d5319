#pragma once

#include <memory>

#include "shell/bridge/binding_table.hpp"

namespace debt {
class Debt;
}
namespace notes {
class Note;
}

namespace app {

// The objects the page can call through the bridge, built on the user's files in the home
// directory: the debt service on debt.db and the notes object on debt-notes.txt. The one
// place that knows which objects the page sees; a new object is added in bound_objects.cpp
// only.
class BoundObjects {
 public:
  // Loads the debt list at once: the first run creates debt.db and imports debt.json.
  BoundObjects();
  ~BoundObjects();
  BoundObjects(const BoundObjects&) = delete;
  BoundObjects& operator=(const BoundObjects&) = delete;

  // A table binding every public operation of every object under
  // "<namespace>.<Type>.<Operation>", the debt service first, then the notes object. The
  // objects must outlive every bridge built on it.
  shell::bridge::BindingTable Bindings();

 private:
  std::unique_ptr<debt::Debt> debt_;
  std::unique_ptr<notes::Note> notes_;
};

}  // namespace app
