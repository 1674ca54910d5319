#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "backend/debt/debt.hpp"
#include "backend/debt/go_bill_json.hpp"
#include "backend/notes/note.hpp"
#include "backend/plan/planner.hpp"
#include "shell/bridge/binding_table.hpp"
#include "shell/gtk/window_settings.hpp"

// The objects the page calls through the bridge.

// The debt list crosses the bridge in the record's JSON form, an array even when empty.
template <>
struct shell::bridge::ResultEncoder<std::vector<debt::GoBill>> {
  static constexpr std::string_view kKind = "[]debt.GoBill";
  static std::string Encode(const std::vector<debt::GoBill>& bills) { return debt::EncodeGoBills(bills); }
};

namespace app {

// The one main window. Everything here is fixed in the program; nothing is read from a file.
inline const shell::gtk::WindowSettings kWindowSettings{
    .title = "tallowin",
    .width = 1050,  // outer size in device-independent pixels, scaled to the monitor's DPI
    .height = 550,
    .background = {.r = 27, .g = 38, .b = 54, .a = 1},  // #1B2636; any alpha but 0 is opaque
};

// Binds every public operation of the page's three objects, the debt service first, then the
// notes object, then the planner, each under "<namespace>.<Type>.<Operation>". The objects
// must outlive every bridge built on the table.
inline void RegisterBoundObjects(shell::bridge::BindingTable& table, debt::Debt& debts, notes::Note& note,
                                 plan::Planner& planner) {
  table.Bind("debt", "Debt", debts)
      .Method("CreateDebtItem", &debt::Debt::CreateDebtItem)
      .Method("DeleteDebtItem", &debt::Debt::DeleteDebtItem)
      .Method("RetrieveDebts", &debt::Debt::RetrieveDebts)
      .Method("UpdateDebtItem", &debt::Debt::UpdateDebtItem);
  table.Bind("notes", "Note", note)
      .Method("ReadNotes", &notes::Note::ReadNotes)
      .Method("Save", &notes::Note::Save)
      .Method("UpdateNotesBody", &notes::Note::UpdateNotesBody)
      .Method("UpdateNotesTitle", &notes::Note::UpdateNotesTitle);
  table.Bind("plan", "Planner", planner)
      .Method("Plan", &plan::Planner::Plan)
      .Method("BudgetFor", &plan::Planner::BudgetFor)
      .Method("ReadChoices", &plan::Planner::ReadChoices)
      .Method("SaveChoices", &plan::Planner::SaveChoices);
}

}  // namespace app

