/*
 * Builds the page's objects in one chain of constructors and hands out a table that maps names to
 * their methods. Replacements cut short are finished first, then the debt service is created, and
 * the planner, payments, statements, backups and terms are built on a reference to it. One `today`
 * function and one list of deleted debts are passed along, so the objects that take them agree on
 * the date and on what can be undone. Bindings() gives the table references to the objects, and
 * AfterFirstPaint() leaves the daily backup to the backups object.
 */
#include "app/bound_objects.hpp"

#include <string>
#include <string_view>
#include <vector>

#include "backend/backup/backups.hpp"
#include "backend/backup/replace_journal.hpp"
#include "backend/debt/debt.hpp"
#include "backend/debt/go_bill_json.hpp"
#include "backend/ledger/payments.hpp"
#include "backend/ledger/statements.hpp"
#include "backend/notes/note.hpp"
#include "backend/plan/debt_terms.hpp"
#include "backend/plan/planner.hpp"
#include "backend/settings/settings.hpp"
#include "base/home.hpp"

// The debt list crosses the bridge in the record's JSON form, an array even when empty.
template <>
struct shell::bridge::ResultEncoder<std::vector<debt::GoBill>> {
  static constexpr std::string_view kKind = "[]debt.GoBill";
  static std::string Encode(const std::vector<debt::GoBill>& bills) { return debt::EncodeGoBills(bills); }
};

namespace app {

// To give the page another object: build it here (owned by a member of BoundObjects) and
// bind its operations in Bindings(), after the ones before it.
namespace {

// A restore or an import that a crash cut short is finished before anything reads the files.
std::shared_ptr<debt::Deletions> AfterReplacementsFinished() {
  backup::FinishReplacing(backup::DefaultPlaces());
  return std::make_shared<debt::Deletions>();
}

}  // namespace

BoundObjects::BoundObjects() : BoundObjects(base::LocalToday) {}

// The arguments of the delegated constructor are evaluated before a member is initialized, so
// FinishReplacing() has returned by the time NewDebt() or another object can open its file.
BoundObjects::BoundObjects(std::function<base::Date()> today) : BoundObjects(AfterReplacementsFinished(), std::move(today)) {}

// Members are initialized in the order the header declares them, not the order written here. debt_
// has to come first because the others take *debt_, and planner_ has to precede payments_, whose
// callback keeps the raw pointer from planner_.get(). Destruction runs backwards, so payments_
// goes before planner_ and every user of debt_ goes before debt_. `deletions` is copied for the
// debt service and moved only into backups_, its last user.
BoundObjects::BoundObjects(std::shared_ptr<debt::Deletions> deletions, std::function<base::Date()> today)
    : debt_(debt::NewDebt("debt", deletions, today)),
      notes_(std::make_unique<notes::Note>("debt-notes", "")),
      planner_(std::make_unique<plan::Planner>(*debt_, base::HomePath("debt.db"), today)),
      payments_(std::make_unique<ledger::Payments>(
          *debt_, base::HomePath("debt.db"), today,
          [planner = planner_.get()](int year, int month) { return planner->DueAmounts(year, month); })),
      statements_(std::make_unique<ledger::Statements>(*debt_, base::HomePath("debt.db"), today)),
      settings_(std::make_unique<settings::Settings>()),
      backups_(std::make_unique<backup::Backups>(*debt_, std::move(deletions))),
      terms_(std::make_unique<terms::Terms>(*debt_, base::HomePath("debt.db"), today)) {}

// Defined here because the header only forward-declares the object types, and unique_ptr needs the
// complete type to delete its object.
BoundObjects::~BoundObjects() = default;

shell::bridge::BindingTable BoundObjects::Bindings() {
  shell::bridge::BindingTable table;
  table.Bind("debt", "Debt", *debt_)
      .Method("CreateDebtItem", &debt::Debt::CreateDebtItem)
      .Method("DeleteDebtItem", &debt::Debt::DeleteDebtItem)
      .Method("RetrieveDebts", &debt::Debt::RetrieveDebts)
      .Method("UpdateDebtItem", &debt::Debt::UpdateDebtItem);
  table.Bind("notes", "Note", *notes_)
      .Method("ReadNotes", &notes::Note::ReadNotes)
      .Method("Save", &notes::Note::Save)
      .Method("UpdateNotesBody", &notes::Note::UpdateNotesBody)
      .Method("UpdateNotesTitle", &notes::Note::UpdateNotesTitle);
  table.Bind("plan", "Planner", *planner_)
      .Method("Plan", &plan::Planner::Plan)
      .Method("Plans", &plan::Planner::Plans)
      .Method("BudgetFor", &plan::Planner::BudgetFor)
      .Method("Calendar", &plan::Planner::Calendar)
      .Method("Keep", &plan::Planner::Keep)
      .Method("Track", &plan::Planner::Track)
      .Method("ReadChoices", &plan::Planner::ReadChoices)
      .Method("SaveChoices", &plan::Planner::SaveChoices);
  // Payments and Statements share the namespace "ledger" and differ by type name, as in
  // "ledger.Payments.Record" and "ledger.Statements.Import". The strings are what the page calls,
  // so renaming a C++ method does not require changing its string.
  table.Bind("ledger", "Payments", *payments_)
      .Method("Estimate", &ledger::Payments::Estimate)
      .Method("Post", &ledger::Payments::Post)
      .Method("Record", &ledger::Payments::Record)
      .Method("Undo", &ledger::Payments::Undo)
      .Method("SetBalanceDate", &ledger::Payments::SetBalanceDate)
      .Method("History", &ledger::Payments::History)
      .Method("Latest", &ledger::Payments::Latest)
      .Method("Progress", &ledger::Payments::Progress)
      .Method("Missed", &ledger::Payments::Missed)
      .Method("Dismiss", &ledger::Payments::Dismiss);
  table.Bind("ledger", "Statements", *statements_)
      .Method("Read", &ledger::Statements::Read)
      .Method("Import", &ledger::Statements::Import);
  table.Bind("settings", "Settings", *settings_)
      .Method("Read", &settings::Settings::Read)
      .Method("Save", &settings::Settings::Save);
  table.Bind("backup", "Backups", *backups_)
      .Method("List", &backup::Backups::List)
      .Method("Make", &backup::Backups::Make)
      .Method("Restore", &backup::Backups::Restore)
      .Method("Export", &backup::Backups::Export)
      .Method("Import", &backup::Backups::Import)
      .Method("Deleted", &backup::Backups::Deleted)
      .Method("UndoDelete", &backup::Backups::UndoDelete)
      .Method("Problem", &backup::Backups::Problem);
  table.Bind("terms", "Terms", *terms_)
      .Method("Read", &terms::Terms::Read)
      .Method("Save", &terms::Terms::Save);
  return table;
}

// AtStart() returns early when the newest backup is already from today, so a second start on the
// same day makes no further daily backup.
void BoundObjects::AfterFirstPaint() { backups_->AtStart(); }

}  // namespace app
