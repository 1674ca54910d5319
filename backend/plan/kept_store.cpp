/*
 * Stores payoff plans in a SQLite file and reads them back, each plan as one row plus one row per
 * debt, with a debt's month-end balances packed into a blob. The public functions that take a path
 * go through OnDatabase, which opens a connection, runs their work on it and turns database errors
 * into failures; those that take a connection leave opening it to the caller. Keeping a plan adds
 * rows and never updates an older plan, so the highest id marks the plan in force. Blob and
 * FromBlob must stay exact inverses, since stored balances can be read only through that pairing.
 */
#include "backend/plan/kept_store.hpp"

#include <set>

#include "backend/debt/debt_rows.hpp"
#include "backend/ledger/payments_store.hpp"
#include "base/log.hpp"

namespace plan {
namespace {

// The order of the columns here fixes the parameter numbers InsertPlanRow binds, so the two must
// change together.
constexpr const char* kInsertPlan =
    "INSERT INTO `kept_plans` (`kept_on`,`created_at`,`request`,`start`,`months`,`scheduled_months`,`strategy`,"
    "`budget`) VALUES (?,?,?,?,?,?,?,?)";
constexpr const char* kInsertDebt =
    "INSERT INTO `kept_plan_debts` (`plan_id`,`debt_id`,`name`,`planned`,`start_balance`,`balances`) "
    "VALUES (?,?,?,?,?,?)";
constexpr const char* kLatestPlan =
    "SELECT `id`,`kept_on`,`request`,`start`,`months`,`scheduled_months`,`strategy`,`budget` FROM `kept_plans` "
    "ORDER BY `id` DESC LIMIT 1";
// InsertPlanDebts writes the planned debts first and in their given order, so sorting by rowid
// restores that order. The filter on `deleted` drops planned and unplanned debts alike.
constexpr const char* kDebtsOfPlan =
    "SELECT `debt_id`,`name`,`planned`,`start_balance`,`balances` FROM `kept_plan_debts` WHERE `plan_id` = ? "
    "AND `deleted` = 0 ORDER BY rowid";
constexpr const char* kEveryPlan =
    "SELECT `id`,`kept_on`,`start`,`months`,`strategy` FROM `kept_plans` ORDER BY `id` DESC";
constexpr const char* kEveryPlanAsStored = "SELECT * FROM `kept_plans` ORDER BY `id`";
// Unlike kDebtsOfPlan, this keeps the deleted rows and returns the flag with them. The columns are
// named to leave out `plan_id`, so a column added to the table must be added here too, while
// kEveryPlanAsStored picks up new ones by itself.
constexpr const char* kDebtsOfPlanAsStored =
    "SELECT `debt_id`,`name`,`planned`,`start_balance`,`balances`,`deleted` FROM `kept_plan_debts` "
    "WHERE `plan_id` = ? ORDER BY `debt_id`";

// Reading needs no more than the debts' tables: a file nobody kept a plan in is only read.
bool HasKeptPlans(store::Connection& connection) {
  return connection.HasTable("kept_plans") && connection.HasTable("kept_plan_debts");
}

// Runs `work` on a fresh connection brought up to `need`; a database error is logged and
// becomes a failure that names `operation` and the file.
template <typename Value, typename Work>
base::StatusOr<Value> OnDatabase(const std::string& path, const char* operation, store::Version need,
                                 store::Access access, Work&& work) {
  store::Opened opened = store::Open(path, need, access);
  std::optional<base::StatusOr<Value>> done;
  base::Status failed = opened.status;
  // `done` is filled only when the work returns. A failure that the work itself returns counts as
  // done: it reaches the caller as it is, without the log entry or the operation and path put in
  // front.
  if (failed.ok()) failed = store::Guarded([&] { done.emplace(work(*opened.connection)); });
  if (failed.ok()) return std::move(*done);
  std::string text = std::string(operation) + " " + path + ": " + failed.message();
  base::LogError(text);
  return base::Status::Failure(std::move(text));
}

// A schedule's balances in about a byte a month: an amortising debt's monthly change moves by
// a few cents, so each month keeps how much its change differs from the last one's, as a
// small varint. The sums wrap in 64 bits both ways, so every balance comes back exact.
std::string Blob(Cents start, const std::vector<Cents>& balances) {
  std::string bytes;
  bytes.reserve(balances.size() + 16);
  uint64_t previous = static_cast<uint64_t>(start);
  uint64_t change = 0;
  for (const Cents balance : balances) {
    const uint64_t next = static_cast<uint64_t>(balance) - previous;
    const auto second = static_cast<int64_t>(next - change);
    // Zigzag puts the sign in the lowest bit so that small negative numbers stay short too: 5
    // becomes 10, -1000 becomes 1999. From a start of 10000, the balances 9000, 8005, 7015 change
    // by -1000, -995, -990, so the values stored are -1000, 5, 5, in the bytes CF 0F 0A 0A.
    uint64_t zigzag = (static_cast<uint64_t>(second) << 1) ^ static_cast<uint64_t>(second >> 63);
    // Seven bits go into each byte, lowest first, and a set high bit says that more follow: 1999
    // gives CF, then 0F.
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

}  // namespace

std::vector<Cents> FromBlob(Cents start, const void* data, int size) {
  const auto* bytes = static_cast<const unsigned char*>(data);
  std::vector<Cents> balances;
  // Each balance takes at least one byte, so the blob's size is an upper bound on the count. With
  // size 0 the data pointer is never read and the list is empty.
  balances.reserve(size > 0 ? static_cast<size_t>(size) : 0);
  uint64_t previous = static_cast<uint64_t>(start);
  uint64_t change = 0;
  for (int at = 0; at < size;) {
    uint64_t zigzag = 0;
    // The shift limit ends a number after ten bytes, enough for 64 bits, and the size check stops
    // at the end of the blob even if the last byte asks for more. Each pass of the outer loop
    // takes at least one byte, so it ends on any input.
    for (int shift = 0; at < size && shift < 64; shift += 7) {
      const unsigned char byte = bytes[at++];
      zigzag |= static_cast<uint64_t>(byte & 0x7f) << shift;
      if (!(byte & 0x80)) break;
    }
    // Undoes the zigzag without a branch: the right side is all ones for an odd value and zero for
    // an even one. 1999 gives 999 with every bit flipped, which is -1000; 10 gives 5.
    const uint64_t second = (zigzag >> 1) ^ (~(zigzag & 1) + 1);
    change += second;
    previous += change;
    balances.push_back(static_cast<Cents>(previous));
  }
  return balances;
}

namespace {

int64_t InsertPlanRow(store::Connection& connection, const KeptPlan& plan) {
  store::Statement insert(connection, kInsertPlan);
  insert.bind(1, base::DateText(plan.kept));
  insert.bind(2, base::UtcTimestampNow());
  insert.bind(3, plan.request);
  insert.bind(4, MonthText(plan.start));
  if (plan.months) insert.bind(5, *plan.months);
  else insert.bind(5);
  insert.bind(6, plan.scheduledMonths);
  insert.bind(7, plan.strategy);
  insert.bind(8, CentsText(plan.budget));
  insert.exec();
  // Must be read before the debts are inserted, because each insert on this connection replaces
  // it.
  return connection.LastInsertedRow();
}

// The planned debts with their schedules, then the others stored then, each once.
void InsertPlanDebts(store::Connection& connection, int64_t id, const KeptPlan& plan) {
  store::Statement insert(connection, kInsertDebt);
  const auto row = [&](int64_t debtId, const std::string& name, bool planned, Cents start, const std::string& blob) {
    // One prepared statement serves every row; SQLite refuses new bindings on a statement that has
    // run until it is reset.
    insert.reset();
    insert.bind(1, id);
    insert.bind(2, debtId);
    insert.bindNoCopy(3, name);
    insert.bind(4, planned ? 1 : 0);
    insert.bind(5, CentsText(start));
    // The name and blob are bound without a copy, so both must outlive exec(); the temporaries
    // passed to `row` last until the call ends. An empty string's data() is not null, so an empty
    // schedule is stored as a zero-length blob, not as NULL.
    insert.bindNoCopy(6, blob.data(), static_cast<int>(blob.size()));
    insert.exec();
  };
  std::set<int64_t> written;
  for (const KeptDebt& debt : plan.debts) {
    row(debt.id, debt.name, true, debt.startBalance, Blob(debt.startBalance, debt.balances));
    written.insert(debt.id);
  }
  for (const int64_t other : plan.otherDebts) {
    // A planned debt wins over the same id listed among the others: planned 3 and 5 with others 5,
    // 8, 8 give rows for 3, 5 and 8.
    if (written.insert(other).second) row(other, "", false, 0, std::string());
  }
}

// The latest plan's row, or nothing; a failure when it is damaged.
base::StatusOr<std::optional<KeptPlan>> LatestPlan(store::Connection& connection, const std::string& path) {
  using Found = std::optional<KeptPlan>;
  store::Statement latest(connection, kLatestPlan);
  // An empty table is no failure: the tables can exist before any plan does.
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
  return Found(std::move(plan));
}

// The debts of `plan` not deleted since, in the order they were kept.
void ReadPlanDebts(store::Connection& connection, KeptPlan& plan) {
  store::Statement debts(connection, kDebtsOfPlan);
  debts.bind(1, plan.id);
  while (debts.executeStep()) {
    const int64_t debtId = debts.getColumn(0).getInt64();
    // The `planned` flag decides which list the debt goes to; for an unplanned one only the id is
    // taken.
    if (debts.getColumn(2).getInt() == 0) {
      plan.otherDebts.push_back(debtId);
      continue;
    }
    KeptDebt debt;
    debt.id = debtId;
    debt.name = debts.getColumn(1).getString();
    debt.startBalance = ReadCents(debts.getColumn(3).getString()).value_or(0);
    const SQLite::Column blob = debts.getColumn(4);
    // The start balance has to be read first, as the blob holds only differences counted from it.
    // The column's memory is valid only until the next step, and FromBlob decodes it into a vector
    // before that.
    debt.balances = FromBlob(debt.startBalance, blob.getBlob(), blob.getBytes());
    plan.debts.push_back(std::move(debt));
  }
}

}  // namespace

base::StatusOr<int64_t> KeepPlan(const std::string& path, const KeptPlan& plan) {
  return OnDatabase<int64_t>(path, "keep the plan in", store::Version::KeptPlans, store::Access::Write,
                             [&](store::Connection& connection) -> base::StatusOr<int64_t> {
    store::Transaction transaction(connection, store::Transaction::Kind::Write);
    // This return skips Commit, and it comes before the first insert.
    if (!connection.HasTable("go_bills")) return base::Status::Failure("There are no debts to keep a plan of.");
    const int64_t id = InsertPlanRow(connection, plan);
    InsertPlanDebts(connection, id, plan);
    transaction.Commit();
    return id;
  });
}

base::StatusOr<std::optional<KeptPlan>> PlanInForce(const std::string& path) {
  using Found = std::optional<KeptPlan>;
  return OnDatabase<Found>(path, "read the kept plan in", store::Version::Debts, store::Access::Read,
                           [&](store::Connection& connection) -> base::StatusOr<Found> {
    // One read transaction covers both queries, so the plan's row and its debts come from the same
    // state of the file even if another connection keeps a plan in between.
    store::Transaction transaction(connection, store::Transaction::Kind::Read);
    if (!HasKeptPlans(connection)) return Found();
    base::StatusOr<Found> latest = LatestPlan(connection, path);
    if (!latest.ok() || !latest.value()) return latest;
    ReadPlanDebts(connection, *latest.value());
    return latest;
  });
}

base::StatusOr<std::vector<KeptPlanSummary>> KeptPlans(const std::string& path) {
  using Plans = std::vector<KeptPlanSummary>;
  return OnDatabase<Plans>(path, "read the kept plans in", store::Version::Debts, store::Access::Read,
                           [&](store::Connection& connection) -> base::StatusOr<Plans> {
    store::Transaction transaction(connection, store::Transaction::Kind::Read);
    Plans plans;
    if (!HasKeptPlans(connection)) return plans;
    store::Statement every(connection, kEveryPlan);
    while (every.executeStep()) {
      KeptPlanSummary plan;
      plan.id = every.getColumn(0).getInt64();
      // The dates are passed on as stored, unparsed, so a plan whose date makes PlanInForce fail
      // is still listed here.
      plan.kept = every.getColumn(1).getString();
      plan.start = every.getColumn(2).getString();
      if (!every.getColumn(3).isNull()) plan.months = every.getColumn(3).getInt();
      plan.strategy = every.getColumn(4).getString();
      // True for the first row only, which by descending id is the same plan LatestPlan picks: of
      // ids 3, 2, 1 it is 3.
      plan.inForce = plans.empty();
      plans.push_back(std::move(plan));
    }
    return plans;
  });
}

debt::StoredRows KeptPlanRows(store::Connection& connection) {
  if (!HasKeptPlans(connection)) return {};
  store::Statement query(connection, kEveryPlanAsStored);
  return store::ReadRows(query);
}

// Queries without asking HasKeptPlans, so the table must exist. Ids taken from KeptPlanRows meet
// that, since it gives no rows when either table is absent.
debt::StoredRows KeptPlanDebtRows(store::Connection& connection, int64_t planId) {
  store::Statement query(connection, kDebtsOfPlanAsStored);
  query.bind(1, planId);
  return store::ReadRows(query);
}

store::RowWriter KeptPlanWriter(store::Connection& connection) { return store::RowWriter(connection, "kept_plans"); }

store::RowWriter KeptPlanDebtWriter(store::Connection& connection) {
  return store::RowWriter(connection, "kept_plan_debts");
}

}  // namespace plan
