#include "backend/plan/kept.hpp"

#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <map>
#include <set>
#include <tuple>
#include <unordered_map>

#include "backend/debt/sqlite_connection.hpp"
#include "backend/plan/plan_json.hpp"
#include "base/log.hpp"

namespace plan {
namespace {

using nlohmann::json;

constexpr const char* kCreatePlans =
    "CREATE TABLE IF NOT EXISTS `kept_plans` (`id` INTEGER PRIMARY KEY, `kept_on` TEXT NOT NULL, "
    "`created_at` TEXT NOT NULL, `request` TEXT NOT NULL, `start` TEXT NOT NULL, `months` INTEGER, "
    "`scheduled_months` INTEGER NOT NULL, `strategy` TEXT NOT NULL, `budget` TEXT NOT NULL)";
// `planned` 0: a debt stored when the plan was kept that the plan left out; its balances are
// empty. `balances`: the schedule's month-end balances in cents, coded by Blob below.
// `deleted` 1: the debt was deleted since (the debt store marks it), so that a later debt
// given its id is not taken for it.
constexpr const char* kCreatePlanDebts =
    "CREATE TABLE IF NOT EXISTS `kept_plan_debts` (`plan_id` INTEGER NOT NULL, `debt_id` INTEGER NOT NULL, "
    "`name` TEXT NOT NULL, `planned` INTEGER NOT NULL, `start_balance` TEXT NOT NULL, `balances` BLOB NOT NULL, "
    "`deleted` INTEGER NOT NULL DEFAULT 0, PRIMARY KEY (`plan_id`, `debt_id`))";
constexpr const char* kPlansExist =
    "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name IN ('kept_plans', 'kept_plan_debts')";
constexpr const char* kGoBillsExist = "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = 'go_bills'";
constexpr const char* kInsertPlan =
    "INSERT INTO `kept_plans` (`kept_on`,`created_at`,`request`,`start`,`months`,`scheduled_months`,`strategy`,"
    "`budget`) VALUES (?,?,?,?,?,?,?,?)";
constexpr const char* kInsertDebt =
    "INSERT INTO `kept_plan_debts` (`plan_id`,`debt_id`,`name`,`planned`,`start_balance`,`balances`) "
    "VALUES (?,?,?,?,?,?)";
constexpr const char* kLatestPlan =
    "SELECT `id`,`kept_on`,`request`,`start`,`months`,`scheduled_months`,`strategy`,`budget` FROM `kept_plans` "
    "ORDER BY `id` DESC LIMIT 1";
constexpr const char* kDebtsOfPlan =
    "SELECT `debt_id`,`name`,`planned`,`start_balance`,`balances` FROM `kept_plan_debts` WHERE `plan_id` = ? "
    "AND `deleted` = 0 ORDER BY rowid";
constexpr const char* kEveryPlan =
    "SELECT `id`,`kept_on`,`start`,`months`,`strategy` FROM `kept_plans` ORDER BY `id` DESC";

int Count(SQLite::Database& database, const char* sql) {
  SQLite::Statement query(database, sql);
  return query.executeStep() ? query.getColumn(0).getInt() : 0;
}

// Runs `work` on a fresh connection; a database error is logged and becomes a failure that
// names `operation` and the file.
template <typename Value, typename Work>
base::StatusOr<Value> OnDatabase(const std::string& path, const char* operation, Work&& work) {
  debt::OpenedDatabase opened = debt::OpenDatabase(path, debt::WhenMissing::Fail);
  std::string failure;
  if (opened.status.ok()) {
    try {
      return work(*opened.database);
    } catch (const SQLite::Exception& error) {
      failure = error.what();
    }
  } else {
    failure = opened.status.message();
  }
  std::string text = std::string(operation) + " " + path + ": " + failure;
  base::LogError(text);
  return base::Status::Failure(std::move(text));
}

// A schedule's balances in few bytes: each month's change from the month before less the
// change before it (an amortising debt's changes move by a few cents a month), zigzag-coded
// as a variable-length integer of 7 bits a byte. The first month's change is from the
// balance when kept. The sums wrap around in 64 bits both ways, so any balance comes back exact.
std::string Blob(Cents start, const std::vector<Cents>& balances) {
  std::string bytes;
  bytes.reserve(balances.size() + 16);
  uint64_t previous = static_cast<uint64_t>(start);
  uint64_t change = 0;
  for (const Cents balance : balances) {
    const uint64_t next = static_cast<uint64_t>(balance) - previous;
    const auto second = static_cast<int64_t>(next - change);
    uint64_t zigzag = (static_cast<uint64_t>(second) << 1) ^ static_cast<uint64_t>(second >> 63);
    while (zigzag >= 0x80) {
      bytes.push_back(static_cast<char>(zigzag | 0x80));
      zigzag >>= 7;
    }
    bytes.push_back(static_cast<char>(zigzag));
    previous = static_cast<uint64_t>(balance);
    change = next;
  }
  return bytes;
}

std::vector<Cents> FromBlob(Cents start, const void* data, int size) {
  const auto* bytes = static_cast<const unsigned char*>(data);
  std::vector<Cents> balances;
  balances.reserve(size > 0 ? static_cast<size_t>(size) : 0);
  uint64_t previous = static_cast<uint64_t>(start);
  uint64_t change = 0;
  for (int at = 0; at < size;) {
    uint64_t zigzag = 0;
    for (int shift = 0; at < size && shift < 64; shift += 7) {
      const unsigned char byte = bytes[at++];
      zigzag |= static_cast<uint64_t>(byte & 0x7f) << shift;
      if (!(byte & 0x80)) break;
    }
    const uint64_t second = (zigzag >> 1) ^ (~(zigzag & 1) + 1);
    change += second;
    previous += change;
    balances.push_back(static_cast<Cents>(previous));
  }
  return balances;
}

int DaysInMonth(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : kDays[month - 1];
}

int DayKey(const base::Date& date) { return date.year * 10000 + date.month * 100 + date.day; }

MonthIndex MonthOf(const base::Date& date) { return date.year * 12 + date.month - 1; }

// The share of `start` paid off once `balance` is left, in tenths of a percent, rounded half
// up; never below 0 nor above 100%. A debt that owed nothing is paid off.
std::string PaidOffText(Cents start, Cents balance) {
  if (start <= 0) return "100.0";
  balance = std::clamp<Cents>(balance, 0, start);
  const __int128 paid = static_cast<__int128>(start - balance) * 2000 + start;
  const auto tenths = static_cast<int64_t>(paid / (2 * static_cast<__int128>(start)));
  return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10);
}

}  // namespace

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
  for (const Notice& notice : plan.leftOut) form.otherDebts.push_back(notice.id);
  for (const Notice& notice : plan.portfolio.skipped) form.otherDebts.push_back(notice.id);
  return form;
}

Cents PlannedBalance(const KeptDebt& debt, int scheduledMonths, int index) {
  if (index < 0) return std::max<Cents>(debt.startBalance, 0);
  if (static_cast<size_t>(index) < debt.balances.size()) return debt.balances[index];
  const bool neverPaid = !debt.balances.empty() && static_cast<int>(debt.balances.size()) == scheduledMonths;
  return neverPaid ? debt.balances.back() : 0;
}

void CreateKeptPlanTables(SQLite::Database& database) {
  database.exec(kCreatePlans);
  database.exec(kCreatePlanDebts);
}

base::StatusOr<int64_t> KeepPlan(const std::string& path, const KeptPlan& plan) {
  return OnDatabase<int64_t>(path, "keep the plan in", [&](SQLite::Database& database) -> base::StatusOr<int64_t> {
    SQLite::Transaction transaction(database, SQLite::TransactionBehavior::IMMEDIATE);
    if (Count(database, kGoBillsExist) == 0) return base::Status::Failure("There are no debts to keep a plan of.");
    database.exec(kCreatePlans);
    database.exec(kCreatePlanDebts);
    SQLite::Statement insertPlan(database, kInsertPlan);
    insertPlan.bind(1, base::DateText(plan.kept));
    insertPlan.bind(2, base::UtcTimestampNow());
    insertPlan.bind(3, plan.request);
    insertPlan.bind(4, MonthText(plan.start));
    if (plan.months) insertPlan.bind(5, *plan.months);
    else insertPlan.bind(5);
    insertPlan.bind(6, plan.scheduledMonths);
    insertPlan.bind(7, plan.strategy);
    insertPlan.bind(8, CentsText(plan.budget));
    insertPlan.exec();
    const int64_t id = database.getLastInsertRowid();
    SQLite::Statement insertDebt(database, kInsertDebt);
    const auto insert = [&](int64_t debtId, const std::string& name, bool planned, Cents start, const std::string& blob) {
      insertDebt.reset();
      insertDebt.bind(1, id);
      insertDebt.bind(2, debtId);
      insertDebt.bindNoCopy(3, name);
      insertDebt.bind(4, planned ? 1 : 0);
      insertDebt.bind(5, CentsText(start));
      insertDebt.bindNoCopy(6, blob.data(), static_cast<int>(blob.size()));
      insertDebt.exec();
    };
    for (const KeptDebt& debt : plan.debts) insert(debt.id, debt.name, true, debt.startBalance, Blob(debt.startBalance, debt.balances));
    std::set<int64_t> planned;
    for (const KeptDebt& debt : plan.debts) planned.insert(debt.id);
    for (const int64_t other : plan.otherDebts) {
      if (planned.insert(other).second) insert(other, "", false, 0, std::string());
    }
    transaction.commit();
    return id;
  });
}

base::StatusOr<std::optional<KeptPlan>> PlanInForce(const std::string& path) {
  using Found = std::optional<KeptPlan>;
  return OnDatabase<Found>(path, "read the kept plan in", [&](SQLite::Database& database) -> base::StatusOr<Found> {
    SQLite::Transaction transaction(database, SQLite::TransactionBehavior::DEFERRED);
    if (Count(database, kPlansExist) < 2) return Found();
    SQLite::Statement latest(database, kLatestPlan);
    if (!latest.executeStep()) return Found();
    KeptPlan plan;
    plan.id = latest.getColumn(0).getInt64();
    const std::optional<base::Date> kept = ledger::ReadDate(latest.getColumn(1).getString());
    const std::optional<MonthIndex> start = ReadMonth(latest.getColumn(3).getString());
    if (!kept || !start) return base::Status::Failure("The kept plan in " + path + " is damaged.");
    plan.kept = *kept;
    plan.request = latest.getColumn(2).getString();
    plan.start = *start;
    if (!latest.getColumn(4).isNull()) plan.months = latest.getColumn(4).getInt();
    plan.scheduledMonths = latest.getColumn(5).getInt();
    plan.strategy = latest.getColumn(6).getString();
    plan.budget = ReadCents(latest.getColumn(7).getString()).value_or(0);
    SQLite::Statement debts(database, kDebtsOfPlan);
    debts.bind(1, plan.id);
    while (debts.executeStep()) {
      const int64_t debtId = debts.getColumn(0).getInt64();
      if (debts.getColumn(2).getInt() == 0) {
        plan.otherDebts.push_back(debtId);
        continue;
      }
      KeptDebt debt;
      debt.id = debtId;
      debt.name = debts.getColumn(1).getString();
      debt.startBalance = ReadCents(debts.getColumn(3).getString()).value_or(0);
      const SQLite::Column blob = debts.getColumn(4);
      debt.balances = FromBlob(debt.startBalance, blob.getBlob(), blob.getBytes());
      plan.debts.push_back(std::move(debt));
    }
    return Found(std::move(plan));
  });
}

base::StatusOr<std::vector<KeptPlanSummary>> KeptPlans(const std::string& path) {
  using Plans = std::vector<KeptPlanSummary>;
  return OnDatabase<Plans>(path, "read the kept plans in", [&](SQLite::Database& database) -> base::StatusOr<Plans> {
    SQLite::Transaction transaction(database, SQLite::TransactionBehavior::DEFERRED);
    Plans plans;
    if (Count(database, kPlansExist) < 2) return plans;
    SQLite::Statement every(database, kEveryPlan);
    while (every.executeStep()) {
      KeptPlanSummary plan;
      plan.id = every.getColumn(0).getInt64();
      plan.kept = every.getColumn(1).getString();
      plan.start = every.getColumn(2).getString();
      if (!every.getColumn(3).isNull()) plan.months = every.getColumn(3).getInt();
      plan.strategy = every.getColumn(4).getString();
      plan.inForce = plans.empty();
      plans.push_back(std::move(plan));
    }
    return plans;
  });
}

namespace {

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

}  // namespace

std::string TrackAnswer(const KeptPlan& plan, const std::vector<debt::GoBill>& stored,
                        const std::vector<ledger::Entry>& entries, const std::vector<KeptPlanSummary>& earlier,
                        const base::Date& today) {
  std::unordered_map<int64_t, const debt::GoBill*> byId;
  for (const debt::GoBill& bill : stored) byId[bill.ID] = &bill;
  // The kept debts still stored, each with its entries oldest first: (day, order, balance after).
  struct Step {
    int day;
    int64_t id;
    Cents after;
    bool payment;
    Cents amount;
  };
  std::unordered_map<int64_t, std::vector<Step>> steps;
  for (const KeptDebt& debt : plan.debts) {
    if (byId.contains(debt.id)) steps[debt.id];
  }
  for (const ledger::Entry& entry : entries) {
    const auto found = steps.find(entry.debtId);
    if (found == steps.end()) continue;
    const std::optional<base::Date> on = ledger::ReadDate(entry.paidOn);
    const std::optional<Cents> after = ReadCents(entry.balanceAfter);
    if (!on || !after) continue;
    found->second.push_back({DayKey(*on), entry.id, *after, entry.kind == "payment", ReadCents(entry.amount).value_or(0)});
  }
  for (auto& [id, list] : steps) {
    std::sort(list.begin(), list.end(), [](const Step& a, const Step& b) { return std::tie(a.day, a.id) < std::tie(b.day, b.id); });
  }
  const MonthIndex current = MonthOf(today);
  const auto todays = [&](const KeptDebt& debt) {
    const std::optional<Cents> total = ReadCents(byId.at(debt.id)->Total);
    if (total) return std::max<Cents>(*total, 0);
    const std::vector<Step>& list = steps.at(debt.id);  // a total that is no amount: the ledger's last word
    return std::max<Cents>(list.empty() ? debt.startBalance : list.back().after, 0);
  };
  json months = json::array();
  std::unordered_map<int64_t, size_t> next;  // each debt's first entry after the month before
  std::unordered_map<int64_t, Cents> owedBy;  // each debt's balance at the end of that month
  for (const KeptDebt& debt : plan.debts) {
    if (steps.contains(debt.id)) owedBy[debt.id] = std::max<Cents>(debt.startBalance, 0);
  }
  for (MonthIndex month = plan.start; month <= current; ++month) {
    const int year = month / 12;
    const int monthOfYear = month % 12 + 1;
    const int end = year * 10000 + monthOfYear * 100 + DaysInMonth(year, monthOfYear);
    Cents planned = 0;
    Cents owed = 0;
    for (const KeptDebt& debt : plan.debts) {
      const auto found = steps.find(debt.id);
      if (found == steps.end()) continue;  // deleted since
      planned += PlannedBalance(debt, plan.scheduledMonths, month - plan.start);
      if (month == current) {
        owed += todays(debt);
        continue;
      }
      size_t& at = next[debt.id];
      Cents& balance = owedBy[debt.id];
      while (at < found->second.size() && found->second[at].day <= end) balance = std::max<Cents>(found->second[at++].after, 0);
      owed += balance;
    }
    months.push_back({{"month", MonthText(month)}, {"planned", CentsText(planned)}, {"owed", CentsText(owed)}});
  }
  json debts = json::array();
  int toRecord = 0;
  const int firstOfMonth = today.year * 10000 + today.month * 100 + 1;
  const int index = current - plan.start;
  // This month's payments: how many the plan makes, how many of them are recorded, and what
  // was paid; what the plan pays is its budget, or what is left on the debts in its last month.
  int planPayments = 0;
  Cents paid = 0;
  Cents owedAtStart = 0;
  bool owedAfter = false;
  for (const KeptDebt& debt : plan.debts) {
    const auto found = steps.find(debt.id);
    if (found == steps.end()) continue;
    const Cents balance = todays(debt);
    const auto paidThisMonth = [&](const Step& step) { return step.payment && step.day >= firstOfMonth; };
    for (const Step& step : found->second) paid += paidThisMonth(step) ? step.amount : 0;
    // A payment the plan makes this month that the ledger has not seen yet.
    if (index >= 0 && PlannedBalance(debt, plan.scheduledMonths, index - 1) > 0) {
      ++planPayments;
      owedAtStart += PlannedBalance(debt, plan.scheduledMonths, index - 1);
      owedAfter = owedAfter || PlannedBalance(debt, plan.scheduledMonths, index) > 0;
      if (std::none_of(found->second.begin(), found->second.end(), paidThisMonth)) ++toRecord;
    }
    debts.push_back({{"id", debt.id},
                     {"name", byId.at(debt.id)->Name},
                     {"startBalance", CentsText(debt.startBalance)},
                     {"balance", CentsText(balance)},
                     {"paidOff", PaidOffText(debt.startBalance, balance)},
                     {"planned", CentsText(PlannedBalance(debt, plan.scheduledMonths, index))}});
  }
  std::set<int64_t> known;
  for (const KeptDebt& debt : plan.debts) known.insert(debt.id);
  known.insert(plan.otherDebts.begin(), plan.otherDebts.end());
  json added = json::array();
  for (const debt::GoBill& bill : stored) {
    if (!known.contains(bill.ID)) added.push_back({{"id", bill.ID}, {"name", bill.Name}});
  }
  json earlierPlans = json::array();
  for (const KeptPlanSummary& summary : earlier) {
    if (summary.id == plan.id) continue;
    earlierPlans.push_back({{"kept", summary.kept},
                            {"start", summary.start},
                            {"strategy", summary.strategy},
                            {"months", summary.months ? json(*summary.months) : json(nullptr)}});
  }
  json thisMonth = nullptr;
  if (index >= 0) {
    const Cents budget = BudgetInMonth(plan, index + 1);
    thisMonth = {{"payments", planPayments},
                 {"recorded", planPayments - toRecord},
                 {"planned", CentsText(owedAfter ? budget : std::min(budget, owedAtStart))},
                 {"paid", CentsText(paid)}};
  }
  // The last month the plan has run through to its end: the Progress sentence compares it.
  const json completed = months.size() >= 2 ? months[months.size() - 2] : json(nullptr);
  json answer = {{"kept", base::DateText(plan.kept)},
                 {"start", MonthText(plan.start)},
                 {"strategy", plan.strategy},
                 {"budget", CentsText(plan.budget)},
                 {"months", std::move(months)},
                 {"debts", std::move(debts)},
                 {"added", std::move(added)},
                 {"toRecord", toRecord},
                 {"completed", completed},
                 {"thisMonth", std::move(thisMonth)},
                 {"earlier", std::move(earlierPlans)}};
  return answer.dump();
}

}  // namespace plan
