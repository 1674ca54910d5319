#include "backend/plan/kept.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <set>
#include <tuple>
#include <unordered_map>

#include "backend/plan/plan_json.hpp"
#include "base/json_tree.hpp"

namespace plan {
namespace {

using nlohmann::json;

// `month` must be 1 to 12, as it indexes the table directly.
int DaysInMonth(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : kDays[month - 1];
}

// Days as plain numbers that sort by date: 30 April 2027 is 20270430. TrackAnswer builds its month
// limits in the same form, so the two must change together.
int DayKey(const base::Date& date) { return date.year * 10000 + date.month * 100 + date.day; }

// Months counted from year 0, January as 0: April 2027 is 2027 * 12 + 3 = 24327. TrackAnswer takes
// it apart again with / 12 and % 12 + 1.
MonthIndex MonthOf(const base::Date& date) { return date.year * 12 + date.month - 1; }

// The share of `start` paid off once `balance` is left, in tenths of a percent, rounded half
// up; never below 0 nor above 100%. A debt that owed nothing is paid off.
std::string PaidOffText(Cents start, Cents balance) {
  // Also keeps the division below from dividing by 0.
  if (start <= 0) return "100.0";
  // A balance that has grown past `start` counts as nothing paid off, and one below 0 as all of
  // it.
  balance = std::clamp<Cents>(balance, 0, start);
  // Adding `start` before dividing by twice `start` rounds half up: 3000 down to 1000 gives (2000
  // * 2000 + 3000) / 6000 = 667, written "66.7". The product can exceed 64 bits for large amounts,
  // hence the wider type.
  const __int128 paid = static_cast<__int128>(start - balance) * 2000 + start;
  const auto tenths = static_cast<int64_t>(paid / (2 * static_cast<__int128>(start)));
  return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10);
}

// One ledger entry of a kept debt as tracking reads it.
struct Step {
  int day;  // YYYYMMDD
  int64_t id;
  Cents after;
  bool payment;
  Cents amount;
};

// What tracking knows of the kept debts still stored: each one's record and its entries,
// oldest first (by day, then in the order of recording). A kept debt deleted since is not in it.
struct Tracked {
  std::unordered_map<int64_t, const debt::GoBill*> stored;
  std::unordered_map<int64_t, std::vector<Step>> steps;

  bool Has(int64_t id) const { return steps.contains(id); }
};

Tracked TrackedDebts(const KeptPlan& plan, const std::vector<debt::GoBill>& stored,
                     const std::vector<ledger::Entry>& entries) {
  Tracked tracked;
  for (const debt::GoBill& bill : stored) tracked.stored[bill.ID] = &bill;
  for (const KeptDebt& debt : plan.debts) {
    if (tracked.stored.contains(debt.id)) tracked.steps[debt.id];
  }
  for (const ledger::Entry& entry : entries) {
    const auto found = tracked.steps.find(entry.debtId);
    if (found == tracked.steps.end()) continue;
    const std::optional<base::Date> on = ledger::ReadDate(entry.paidOn);
    const std::optional<Cents> after = ReadCents(entry.balanceAfter);
    if (!on || !after) continue;
    found->second.push_back({DayKey(*on), entry.id, *after, entry.kind == "payment", ReadCents(entry.amount).value_or(0)});
  }
  for (auto& [id, list] : tracked.steps) {
    std::sort(list.begin(), list.end(), [](const Step& a, const Step& b) { return std::tie(a.day, a.id) < std::tie(b.day, b.id); });
  }
  return tracked;
}

// The debt's balance today: its Total Amount, or where that is no amount the ledger's last word.
Cents TodaysBalance(const KeptDebt& debt, const Tracked& tracked) {
  const std::optional<Cents> total = ReadCents(tracked.stored.at(debt.id)->Total);
  if (total) return std::max<Cents>(*total, 0);
  const std::vector<Step>& list = tracked.steps.at(debt.id);
  return std::max<Cents>(list.empty() ? debt.startBalance : list.back().after, 0);
}

// From the plan's first month to this one: what the plan expected to be owed at each month's
// end and what was owed, by the ledger's entries up to that day (this month: today's balances).
json MonthsJson(const KeptPlan& plan, const Tracked& tracked, MonthIndex current) {
  json months = json::array();
  std::unordered_map<int64_t, size_t> next;  // each debt's first entry after the month before
  std::unordered_map<int64_t, Cents> owedBy;  // each debt's balance at the end of that month
  for (const KeptDebt& debt : plan.debts) {
    if (tracked.Has(debt.id)) owedBy[debt.id] = std::max<Cents>(debt.startBalance, 0);
  }
  for (MonthIndex month = plan.start; month <= current; ++month) {
    const int year = month / 12;
    const int monthOfYear = month % 12 + 1;
    const int end = year * 10000 + monthOfYear * 100 + DaysInMonth(year, monthOfYear);
    Cents planned = 0;
    Cents owed = 0;
    for (const KeptDebt& debt : plan.debts) {
      if (!tracked.Has(debt.id)) continue;
      planned += PlannedBalance(debt, plan.scheduledMonths, month - plan.start);
      if (month == current) {
        owed += TodaysBalance(debt, tracked);
        continue;
      }
      const std::vector<Step>& steps = tracked.steps.at(debt.id);
      size_t& at = next[debt.id];
      Cents& balance = owedBy[debt.id];
      while (at < steps.size() && steps[at].day <= end) balance = std::max<Cents>(steps[at++].after, 0);
      owed += balance;
    }
    months.push_back({{"month", MonthText(month)}, {"planned", CentsText(planned)}, {"owed", CentsText(owed)}});
  }
  return months;
}

// Whether the plan makes a payment on `debt` this month that the ledger has not seen yet.
bool PaymentToRecord(const KeptPlan& plan, const KeptDebt& debt, const std::vector<Step>& steps,
                     const base::Date& today) {
  const int index = MonthOf(today) - plan.start;
  const int firstOfMonth = today.year * 10000 + today.month * 100 + 1;
  return index >= 0 && PlannedBalance(debt, plan.scheduledMonths, index - 1) > 0 &&
         std::none_of(steps.begin(), steps.end(), [&](const Step& step) { return step.payment && step.day >= firstOfMonth; });
}

// Each kept debt still stored, where it stands against the plan today.
json DebtsJson(const KeptPlan& plan, const Tracked& tracked, const base::Date& today) {
  json debts = json::array();
  const int index = MonthOf(today) - plan.start;
  for (const KeptDebt& debt : plan.debts) {
    if (!tracked.Has(debt.id)) continue;
    const Cents balance = TodaysBalance(debt, tracked);
    debts.push_back({{"id", debt.id},
                     {"name", tracked.stored.at(debt.id)->Name},
                     {"startBalance", CentsText(debt.startBalance)},
                     {"balance", CentsText(balance)},
                     {"paidOff", PaidOffText(debt.startBalance, balance)},
                     {"planned", CentsText(PlannedBalance(debt, plan.scheduledMonths, index))}});
  }
  return debts;
}

int PaymentsToRecord(const KeptPlan& plan, const Tracked& tracked, const base::Date& today) {
  int count = 0;
  for (const KeptDebt& debt : plan.debts) {
    if (tracked.Has(debt.id) && PaymentToRecord(plan, debt, tracked.steps.at(debt.id), today)) ++count;
  }
  return count;
}

// The kept plan's budget in its payment `month` (1 = its first), after its budget changes.
Cents BudgetInMonth(const KeptPlan& plan, int month) {
  Request request;
  if (!ReadRequest(plan.request, plan.start, request)) return plan.budget;
  Cents budget = plan.budget;
  for (const BudgetStep& step : request.budgetSteps) {
    if (step.month <= month) budget = step.budget;
  }
  return budget;
}

// This month's payments: how many the plan makes, how many of them are recorded, and what
// was paid; what the plan pays is its budget, or what is left on the debts in its last month.
// Null before the plan starts.
json ThisMonthJson(const KeptPlan& plan, const Tracked& tracked, const base::Date& today) {
  const int index = MonthOf(today) - plan.start;
  if (index < 0) return nullptr;
  const int firstOfMonth = today.year * 10000 + today.month * 100 + 1;
  int payments = 0;
  int toRecord = 0;
  Cents paid = 0;
  Cents owedAtStart = 0;
  bool owedAfter = false;
  for (const KeptDebt& debt : plan.debts) {
    if (!tracked.Has(debt.id)) continue;
    const std::vector<Step>& steps = tracked.steps.at(debt.id);
    for (const Step& step : steps) paid += step.payment && step.day >= firstOfMonth ? step.amount : 0;
    if (PlannedBalance(debt, plan.scheduledMonths, index - 1) <= 0) continue;
    ++payments;
    owedAtStart += PlannedBalance(debt, plan.scheduledMonths, index - 1);
    owedAfter = owedAfter || PlannedBalance(debt, plan.scheduledMonths, index) > 0;
    toRecord += PaymentToRecord(plan, debt, steps, today);
  }
  const Cents budget = BudgetInMonth(plan, index + 1);
  return {{"payments", payments},
          {"recorded", payments - toRecord},
          {"planned", CentsText(owedAfter ? budget : std::min(budget, owedAtStart))},
          {"paid", CentsText(paid)}};
}

// The debts stored now that the plan never knew of.
json AddedJson(const KeptPlan& plan, const std::vector<debt::GoBill>& stored) {
  std::set<int64_t> known;
  for (const KeptDebt& debt : plan.debts) known.insert(debt.id);
  known.insert(plan.otherDebts.begin(), plan.otherDebts.end());
  json added = json::array();
  for (const debt::GoBill& bill : stored) {
    if (!known.contains(bill.ID)) added.push_back({{"id", bill.ID}, {"name", bill.Name}});
  }
  return added;
}

json EarlierJson(const KeptPlan& plan, const std::vector<KeptPlanSummary>& earlier) {
  json plans = json::array();
  for (const KeptPlanSummary& summary : earlier) {
    if (summary.id == plan.id) continue;
    plans.push_back({{"kept", summary.kept},
                     {"start", summary.start},
                     {"strategy", summary.strategy},
                     {"months", summary.months ? json(*summary.months) : json(nullptr)}});
  }
  return plans;
}

}  // namespace

// Needs a plan made with its schedule, because it reads a full row of balances for each scheduled
// month. The form's `id` stays 0; the database assigns the real one in KeepPlan.
KeptPlan KeptFormOf(const Plan& plan, const std::string& request, const base::Date& kept) {
  KeptPlan form;
  form.kept = kept;
  form.request = request;
  form.start = plan.request.start;
  form.months = plan.run.months;
  form.scheduledMonths = plan.run.scheduledMonths;
  form.strategy = std::string(StrategyName(plan.request.strategy));
  form.budget = plan.budget;
  const size_t count = plan.portfolio.debts.size();
  form.debts.resize(count);
  const Cents* balances = plan.run.balances.data();
  const int months = plan.run.scheduledMonths;
  for (size_t i = 0; i < count; ++i) {
    const PlannedDebt& debt = plan.portfolio.debts[i];
    KeptDebt& keptDebt = form.debts[i];
    keptDebt.id = debt.id;
    keptDebt.name = debt.name;
    keptDebt.startBalance = debt.balance;
    // Up to the month before it is paid off: from then on it owes nothing.
    const std::optional<int> paidOff = plan.run.payoffMonth[i];
    // A debt paid off in month 5 keeps 4 balances, one never paid off keeps all `months`. Even a
    // payoff in the very last month leaves the list one short, and PlannedBalance tells the two
    // cases apart by that length alone.
    keptDebt.balances.resize(static_cast<size_t>(paidOff ? std::max(*paidOff - 1, 0) : months));
  }
  // Month by month, so the schedule is read in its own order.
  for (int month = 0; month < months; ++month) {
    const Cents* row = balances + static_cast<size_t>(month) * count;
    for (size_t i = 0; i < count; ++i) {
      std::vector<Cents>& kept = form.debts[i].balances;
      if (static_cast<size_t>(month) < kept.size()) kept[month] = row[i];
    }
  }
  // Both kinds are remembered so that TrackAnswer does not report them as debts added after the
  // plan was kept.
  for (const Notice& notice : plan.leftOut) form.otherDebts.push_back(notice.id);
  for (const Notice& notice : plan.portfolio.skipped) form.otherDebts.push_back(notice.id);
  return form;
}

Cents PlannedBalance(const KeptDebt& debt, int scheduledMonths, int index) {
  if (index < 0) return std::max<Cents>(debt.startBalance, 0);
  if (static_cast<size_t>(index) < debt.balances.size()) return debt.balances[index];
  // With 3 scheduled months, a list of 3 balances gives its last one for index 5, while a list of
  // 2 gives 0. The test for an empty list keeps back() from being called on one when the schedule
  // itself has no months.
  const bool neverPaid = !debt.balances.empty() && static_cast<int>(debt.balances.size()) == scheduledMonths;
  return neverPaid ? debt.balances.back() : 0;
}

std::string TrackAnswer(const KeptPlan& plan, const std::vector<debt::GoBill>& stored,
                        const std::vector<ledger::Entry>& entries, const std::vector<KeptPlanSummary>& earlier,
                        const base::Date& today) {
  const Tracked tracked = TrackedDebts(plan, stored, entries);
  json months = MonthsJson(plan, tracked, MonthOf(today));
  // The last month the plan has run through to its end: the Progress sentence compares it.
  json completed = months.size() >= 2 ? months[months.size() - 2] : json(nullptr);
  json answer = {{"kept", base::DateText(plan.kept)},
                 {"start", MonthText(plan.start)},
                 {"strategy", plan.strategy},
                 {"budget", CentsText(plan.budget)},
                 {"months", std::move(months)},
                 {"debts", DebtsJson(plan, tracked, today)},
                 {"added", AddedJson(plan, stored)},
                 {"toRecord", PaymentsToRecord(plan, tracked, today)},
                 {"completed", std::move(completed)},
                 {"thisMonth", ThisMonthJson(plan, tracked, today)},
                 {"earlier", EarlierJson(plan, earlier)}};
  return base::json::Dump(answer);
}

}  // namespace plan
