/*
 * Answers the page's questions about paying off the stored debts: it reads the debts, fills in
 * their stored terms, and passes both to the schedule and JSON code, returning text with a status.
 * Plans can also be kept in the debt database, compared with the ledger, or turned into the
 * payments of one month. Saved choices are brought up to date as they are read. Three mutexes
 * divide the shared state: one for kept plans and their workspace, one for the workspace of Plan
 * and Calendar, one for the choices file and its log flags.
 */
#include "backend/plan/planner.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <ctime>

#include "backend/debt/terms_store.hpp"
#include "backend/ledger/payments_store.hpp"
#include "backend/ledger/missed.hpp"
#include "backend/plan/calendar.hpp"
#include "backend/plan/calendar_store.hpp"
#include "backend/plan/debt_terms.hpp"
#include "backend/plan/kept.hpp"
#include "backend/plan/plan_json.hpp"
#include "base/atomic_file.hpp"
#include "base/file_system.hpp"
#include "base/home.hpp"
#include "base/json_tree.hpp"
#include "base/local_time.hpp"
#include "base/log.hpp"

namespace plan {
namespace {

using nlohmann::json;

// A month index is the year times 12 plus the month counted from 0: 2027-01 is 24324, and a
// December plus 1 is the next January.
MonthIndex MonthOfDay(const base::Date& day) { return day.year * 12 + day.month - 1; }

// Doubles as the list of known keys: ReadChoices takes a saved value only when its key is here
// with the same JSON type.
const json& DefaultChoices() {
  static const json defaults = {{"strategy", "avalanche"}, {"budget", ""}, {"order", json::array()},
                                {"extras", json::array()}, {"terms", json::object()},
                                {"budgetSteps", json::array()}};
  return defaults;
}

MonthIndex MonthOf(std::time_t moment) {
  const std::tm local = base::LocalTimeAt(moment).fields;
  return (local.tm_year + 1900) * 12 + local.tm_mon;
}

// Choices saved before months were dated count them in payments, 1 being the month the file
// was written in (`first`): those become calendar months. True when any was counted.
bool DateChoices(json& saved, MonthIndex first) {
  bool counted = false;
  const auto date = [&](json& month) {
    if (!month.is_number_integer()) return;
    // With 2026-11 as `first`, payment 3 becomes 2027-01. The clamp runs on the 64-bit value,
    // before it is narrowed to int. Dated months are text, so a second pass leaves them alone.
    month = MonthText(first + static_cast<int>(std::clamp<int64_t>(month.get<int64_t>(), 1, kMaxMonths)) - 1);
    counted = true;
  };
  for (const char* list : {"extras", "budgetSteps"}) {
    if (!saved.contains(list) || !saved[list].is_array()) continue;
    for (json& item : saved[list]) {
      if (item.is_object() && item.contains("month")) date(item["month"]);
    }
  }
  if (saved.contains("terms") && saved["terms"].is_object()) {
    for (auto& [id, terms] : saved["terms"].items()) {
      if (!terms.is_object() || !terms.contains("intro") || !terms["intro"].is_object()) continue;
      json& intro = terms["intro"];
      if (!intro.contains("months") || intro.contains("until")) continue;
      // The assignment yields the new `until`, which is dated in place: an intro of 6 months
      // counted from 2027-01 ends with 2027-06.
      date(intro["until"] = intro["months"]);
      intro.erase("months");
    }
  }
  return counted;
}

// A request without "terms" plans each debt under the terms stored with it; one with them
// (the page's what-ifs) under exactly those.
std::string WithStoredTerms(const std::string& database, std::string request) {
  json asked = json::parse(request, nullptr, false);
  // A text that does not parse gives a discarded value, which is no object, so it goes on
  // unchanged; in Keep, ReadRequest then refuses it.
  if (!asked.is_object() || asked.contains("terms")) return request;
  const base::StatusOr<std::map<int64_t, std::string>> stored = debt::ReadTermsFile(database);
  if (!stored.ok() || stored.value().empty()) return request;
  json terms = json::object();
  for (const auto& [id, text] : stored.value()) terms[std::to_string(id)] = json::parse(text, nullptr, false);
  asked["terms"] = std::move(terms);
  return asked.dump();
}

// Terms kept in the choices (as they were before they became the debts' own) move into
// debt.db, for the debts stored; the choices keep only what is left out of the plan. Nothing
// moves while the debts cannot be read or written. Gives how many debts' terms moved.
std::optional<int> MoveTermsToDebts(debt::Debt& debts, const std::string& database, const base::Date& today,
                                    json& saved) {
  if (!saved.contains("terms") || !saved["terms"].is_object()) return std::nullopt;
  json& terms = saved["terms"];
  // An entry with nothing but `leftOut` has no terms to move; without this test such a file would
  // be rewritten at each read.
  const auto own = [](const json& set) { return set.is_object() && (set.contains("minimum") || set.contains("intro")); };
  if (std::none_of(terms.begin(), terms.end(), own)) return std::nullopt;
  const base::StatusOr<std::vector<debt::GoBill>> stored = debts.RetrieveDebts();
  if (!stored.ok()) return std::nullopt;
  int moved = 0;
  for (const debt::GoBill& bill : stored.value()) {
    const auto found = terms.find(std::to_string(bill.ID));
    if (found == terms.end() || !own(*found)) continue;
    json set = *found;
    set.erase("leftOut");
    const base::StatusOr<std::string> checked = terms::StoredTerms(bill.ID, set.dump(), today.year * 12 + today.month - 1);
    if (!checked.ok()) continue;  // terms a plan would refuse are dropped, as the plan drops them
    // This leaves before `terms` is replaced, so the choices still hold every set, and debts
    // already written are written again on the next try.
    if (!debt::SaveTermsFile(database, bill.ID, checked.value())) return std::nullopt;
    ++moved;
  }
  json left = json::object();
  for (const auto& [id, set] : terms.items()) {
    if (set.is_object() && set.value("leftOut", false)) left[id] = {{"leftOut", true}};
  }
  // Replaced only after the loops that read it. A set with a minimum and `leftOut` shrinks to the
  // flag; one with only an intro disappears.
  terms = std::move(left);
  return moved;
}

// The request of the saved choices for a plan started in `start`: the debts under their
// stored terms, those the choices leave out left out.
std::string ChoicesRequest(const std::string& database, const std::string& choicesText, MonthIndex start) {
  json request = json::parse(choicesText, nullptr, false);
  if (!request.is_object()) return "";
  json terms = json::object();
  if (const base::StatusOr<std::map<int64_t, std::string>> stored = debt::ReadTermsFile(database); stored.ok()) {
    for (const auto& [id, text] : stored.value()) {
      json set = json::parse(text, nullptr, false);
      if (set.is_object()) terms[std::to_string(id)] = std::move(set);
    }
  }
  if (request.contains("terms") && request["terms"].is_object()) {
    for (const auto& [id, set] : request["terms"].items()) {
      if (!set.is_object() || !set.value("leftOut", false)) continue;
      // A debt left out may have no stored terms, so it gets an entry just to carry the flag.
      if (!terms.contains(id)) terms[id] = json::object();
      terms[id]["leftOut"] = true;
    }
  }
  request["terms"] = std::move(terms);
  // Overrides any start in the choices, so the month asked about is the plan's month 1, the one
  // DueAmounts takes.
  request["start"] = MonthText(start);
  return request.dump();
}

// The payments of plan month `month` (1 = its first) by debt id, from `from`.
void TakePayments(const plan::Plan& made, int month, const char* from, std::map<int64_t, ledger::DueAmount>& due) {
  // A plan that ends before `month` has no row for it, and reading one would run past the
  // payments.
  if (month < 1 || month > made.run.scheduledMonths) return;
  const size_t width = made.portfolio.debts.size();
  // Payments lie month after month in one flat list, one place for each debt: with 3 debts, month
  // 2 starts at place 3.
  const size_t row = static_cast<size_t>(month - 1) * width;
  // Assigning replaces an amount already entered for the debt, so the later call wins; DueAmounts
  // relies on this.
  for (size_t i = 0; i < width; ++i) due[made.portfolio.debts[i].id] = {made.run.payments[row + i], from};
}

}  // namespace

std::string ChoicesPath() {
  return base::JoinPath(base::JoinPath(base::UserConfigDirectory(), "tallowin"), "plan.json");
}

// Keeps a reference to the debt service, which must outlive the planner. `today` is a function,
// not a date, so a planner running past midnight follows the day.
Planner::Planner(debt::Debt& debts, std::string database, Today today)
    : debts_(debts),
      database_(database.empty() ? base::HomePath("debt.db") : std::move(database)),
      today_(std::move(today)) {}

// The stored terms go into the request before it is planned, and that completed text is what is
// kept, so the plan can be made again under the terms it was kept with.
std::pair<std::string, base::Status> Planner::Keep(std::string requestText) {
  requestText = WithStoredTerms(database_, std::move(requestText));
  const base::StatusOr<std::vector<debt::GoBill>> stored = debts_.RetrieveDebts();
  if (!stored.ok()) return {"", stored.status()};
  // Read once, so that the default start, the kept form and the answer agree even when midnight
  // passes meanwhile.
  const base::Date today = today_();
  Request request;
  base::Status status = ReadRequest(requestText, today.year * 12 + today.month - 1, request);
  if (!status) return {"", status};
  // Held to the end because `made` refers to the shared workspace, which the answer still reads
  // after the plan is stored.
  std::lock_guard lock(keepMutex_);
  plan::Plan& made = keepWorkspace_;
  status = MakeSchedule(ReadPortfolio(stored.value()), request, made);
  if (!status) return {"", status};
  const base::StatusOr<int64_t> kept = KeepPlan(database_, KeptFormOf(made, requestText, today));
  if (!kept.ok()) return {"", kept.status()};
  // The start month counts as the first, hence the - 1: 52 months from 2027-01 end in 2031-04.
  json answer = {{"kept", base::DateText(today)},
                 {"start", MonthText(request.start)},
                 {"months", made.run.months ? json(*made.run.months) : json(nullptr)},
                 {"debtFree", made.run.months ? json(MonthText(request.start + *made.run.months - 1)) : json(nullptr)}};
  return {base::json::Dump(answer), base::Status::Ok()};
}

std::pair<std::string, base::Status> Planner::Track() {
  // Keep holds the same lock while it stores, so it cannot slip a new plan in between reading the
  // plan in force and the list of kept plans.
  std::lock_guard lock(keepMutex_);
  if (!base::PathExists(database_)) return {"null", base::Status::Ok()};  // no debt ever stored
  const base::StatusOr<std::optional<KeptPlan>> inForce = PlanInForce(database_);
  if (!inForce.ok()) return {"", inForce.status()};
  if (!inForce.value()) return {"null", base::Status::Ok()};
  const base::StatusOr<std::vector<debt::GoBill>> stored = debts_.RetrieveDebts();
  if (!stored.ok()) return {"", stored.status()};
  const base::StatusOr<std::vector<ledger::Entry>> entries = ledger::EntriesOf(database_, std::nullopt);
  if (!entries.ok()) return {"", entries.status()};
  const base::StatusOr<std::vector<KeptPlanSummary>> plans = KeptPlans(database_);
  if (!plans.ok()) return {"", plans.status()};
  return {TrackAnswer(*inForce.value(), stored.value(), entries.value(), plans.value(), today_()), base::Status::Ok()};
}

// A store that cannot be read gives no plan: its reason is the answer.
std::pair<std::string, base::Status> Planner::Plan(std::string request) {
  const base::StatusOr<std::vector<debt::GoBill>> stored = debts_.RetrieveDebts();
  if (!stored.ok()) return {"", stored.status()};
  // Needed because PlanAnswer works in `workspace_`, which Calendar uses too. The debts are read
  // before it is taken, so that read holds up no other plan.
  std::lock_guard lock(workspaceMutex_);
  return PlanAnswer(ReadPortfolio(stored.value()), WithStoredTerms(database_, std::move(request)), MonthOfDay(today_()),
                    workspace_);
}

// Planned in a workspace of its own: a single plan asked meanwhile does not wait for the list.
std::pair<std::string, base::Status> Planner::Plans(std::string request, std::string budgets) {
  const base::StatusOr<std::vector<debt::GoBill>> stored = debts_.RetrieveDebts();
  if (!stored.ok()) return {"", stored.status()};
  return PlansAnswer(ReadPortfolio(stored.value()), WithStoredTerms(database_, std::move(request)), budgets,
                     MonthOfDay(today_()));
}

std::pair<std::string, base::Status> Planner::BudgetFor(std::string request, std::string debtFree) {
  const base::StatusOr<std::vector<debt::GoBill>> stored = debts_.RetrieveDebts();
  if (!stored.ok()) return {"", stored.status()};
  return BudgetAnswer(ReadPortfolio(stored.value()), WithStoredTerms(database_, std::move(request)), debtFree,
                      MonthOfDay(today_()));
}

std::pair<std::string, base::Status> Planner::Calendar(std::string request, std::string options) {
  const base::StatusOr<std::vector<debt::GoBill>> stored = debts_.RetrieveDebts();
  if (!stored.ok()) return {"", stored.status()};
  const base::Date today = today_();
  CalendarLedger ledger;
  ledger.current = MonthOfDay(today);
  // The callback below can return only a list, so a failure of the store is carried out through
  // `kept` and checked once the answer is made.
  base::Status kept = base::Status::Ok();
  // No file: no debt was ever stored, so there is nothing to leave out or keep.
  if (base::PathExists(database_)) {
    const base::StatusOr<std::vector<ledger::DebtInMonth>> month = ledger::DebtsInMonth(database_, today.year, today.month);
    if (!month.ok()) return {"", month.status()};
    for (const ledger::DebtInMonth& debt : month.value()) {
      if (debt.paid) ledger.paidThisMonth.insert(debt.id);
    }
    ledger.sequences = [&](const std::vector<CalendarEvent>& events) {
      base::StatusOr<std::vector<int>> sequences = EventSequences(database_, events);
      if (sequences.ok()) return std::move(sequences).value();
      kept = sequences.status();
      return std::vector<int>();
    };
  }
  std::lock_guard lock(workspaceMutex_);
  auto answer = CalendarAnswer(ReadPortfolio(stored.value()), WithStoredTerms(database_, std::move(request)), options,
                               MonthOfDay(today), std::time(nullptr), workspace_, ledger);
  // Events written without the sequences kept would not update those of an earlier export.
  if (!kept.ok()) return {"", kept};
  return answer;
}

// Fills the map in two layers: the saved choices' plan first, then the kept plan, whose amounts
// replace those of the same debts. A layer that cannot be made leaves what the other gave; debts
// that cannot be read give an empty map.
std::map<int64_t, ledger::DueAmount> Planner::DueAmounts(int year, int month) {
  std::map<int64_t, ledger::DueAmount> due;
  const MonthIndex index = year * 12 + month - 1;
  const base::StatusOr<std::vector<debt::GoBill>> stored = debts_.RetrieveDebts();
  if (!stored.ok()) return due;
  plan::Plan made;
  Request request;
  // ReadChoices takes `choicesMutex_` itself and may rewrite the file, so this must not run with
  // that mutex held.
  const std::string choices = ChoicesRequest(database_, ReadChoices().first, index);
  if (!choices.empty() && ReadRequest(choices, index, request) &&
      MakeSchedule(ReadPortfolio(stored.value()), request, made)) {
    TakePayments(made, 1, "plan", due);
  }
  // The plan in force, made again from the balances it was kept with.
  const base::StatusOr<std::optional<KeptPlan>> inForce = PlanInForce(database_);
  if (!inForce.ok() || !inForce.value()) return due;
  const KeptPlan& kept = *inForce.value();
  // The end is exclusive: a plan from 2027-01 with 52 scheduled months covers 2031-04 but not
  // 2031-05.
  if (index < kept.start || index >= kept.start + kept.scheduledMonths) return due;
  std::vector<debt::GoBill> planned;
  for (const KeptDebt& debt : kept.debts) {
    for (const debt::GoBill& bill : stored.value()) {
      if (bill.ID != debt.id) continue;
      planned.push_back(bill);
      // Only the balance goes back to the plan's start; the bill's other fields are those stored
      // now. A debt no longer stored finds no match and is not planned.
      planned.back().Total = CentsText(debt.startBalance);
    }
  }
  if (ReadRequest(kept.request, kept.start, request) && MakeSchedule(ReadPortfolio(planned), request, made)) {
    TakePayments(made, index - made.request.start + 1, "kept", due);
  }
  return due;
}

// Months are dated before terms move to the debts, so that an intro already has its calendar end
// when it is stored. The lock spans it all, since the file may be rewritten twice. Each return
// carries an Ok status, so a caller gets choices it can use.
std::pair<std::string, base::Status> Planner::ReadChoices() {
  std::lock_guard lock(choicesMutex_);
  const std::string path = ChoicesPath();
  std::string contents;
  if (!base::ReadWholeFile(path, contents)) return {base::json::Dump(DefaultChoices()), base::Status::Ok()};
  json saved = base::json::ReadTree<json>(contents, base::json::kRequestBytes);
  if (saved.is_discarded() || !saved.is_object()) {
    // The flag keeps repeated reads from filling the log, until a successful SaveChoices clears
    // it.
    if (!damageLogged_) base::LogError("plan choices " + path + " are damaged; the defaults are used");
    damageLogged_ = true;
    return {base::json::Dump(DefaultChoices()), base::Status::Ok()};
  }
  // The file's time must be taken before the rewrite changes it, as it gives the month of payment
  // 1. A file that could not be rewritten keeps its time, so the next read arrives at the same
  // months.
  if (const std::optional<std::time_t> written = base::ModifiedTime(path); written && DateChoices(saved, MonthOf(*written))) {
    const std::string first = MonthText(MonthOf(*written));
    const base::Status rewritten = base::WriteFileAtomically(path, saved.dump());
    if (!convertLogged_) {
      base::LogInfo("plan choices " + path + " counted months from payment 1; now calendar months from " + first +
                    (rewritten ? "" : " (not written: " + rewritten.message() + ")"));
    }
    convertLogged_ = true;
  }
  // A count of 0 still rewrites the choices, as sets that no stored debt takes are dropped from
  // them too.
  if (const std::optional<int> moved = MoveTermsToDebts(debts_, database_, today_(), saved); moved) {
    const base::Status rewritten = base::WriteFileAtomically(path, saved.dump());
    base::LogInfo("plan choices " + path + ": the terms of " + std::to_string(*moved) + " debts moved into " +
                  database_ + (rewritten ? "" : " (the choices not written: " + rewritten.message() + ")"));
  }
  // Saved values enter by key and type: a budget saved as the number 500 is passed over, since the
  // default is text.
  json choices = DefaultChoices();
  for (const auto& [key, value] : DefaultChoices().items()) {
    if (saved.contains(key) && saved[key].type() == value.type()) choices[key] = saved[key];
  }
  return {base::json::Dump(choices), base::Status::Ok()};
}

base::Status Planner::SaveChoices(std::string choices) {
  base::json::Fault fault = base::json::Fault::None;
  const json read = base::json::ReadTree<json>(choices, base::json::kRequestBytes, fault);
  if (fault == base::json::Fault::TooLarge || fault == base::json::Fault::TooDeep) {
    return base::Status::Failure("The choices " + base::json::FaultText(fault, base::json::kRequestBytes, true) + ".");
  }
  if (!read.is_object()) return base::Status::Failure("The choices are not a JSON object.");
  std::lock_guard lock(choicesMutex_);
  const std::string path = ChoicesPath();
  base::Status saved = base::CreatePrivateFolders(base::FolderOf(path));
  // The text is written as it came, so keys unknown here stay in the file; ReadChoices leaves them
  // out of its answer.
  if (saved) saved = base::WriteFileAtomically(path, choices);
  if (!saved) base::LogError(saved.message());
  else damageLogged_ = false;
  return saved;
}

}  // namespace plan
