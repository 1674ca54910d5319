// Posting a ledger entry, estimating the interest and reading the progress, with 10,000 debts
// and 100,000 entries in debt.db, against a baseline that does the same writes through the
// SQLite C API: one connection, one transaction, the debt's total updated, the entry inserted
// and the balance date set. Both run on the same file in the same run. Reading a year of a
// card's statements (an OFX 1 file of 2,000 lines), alone and as the page's preview call
// makes it, beside a scan of the same bytes that only counts their tags. Importing that file
// into a debt, the whole call and the store's posting alone, beside a raw transaction doing the
// same writes. Run on a temporary home (TMPDIR chooses its disk: on a real
// disk each commit's flushes outweigh the rest, TMPDIR=/dev/shm shows the work itself):
//   build/bench/ledger_bench --benchmark_repetitions=6 --benchmark_enable_random_interleaving=true
//       --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

#include "backend/debt/debt.hpp"
#include "backend/ledger/payments.hpp"
#include "backend/ledger/payments_store.hpp"
#include "backend/ledger/statement_ofx.hpp"
#include "backend/ledger/statements.hpp"
#include "base/home.hpp"
#include "base/log_sinks.hpp"
#include "tests/support/temp_home.hpp"

namespace {

// Debt ids run from 1 to kDebts with no gaps, which is what lets the benchmarks pick a debt as 1 +
// round % kDebts. With 100,000 payments over 10,000 debts each debt starts with ten.
constexpr int64_t kDebts = 10'000;
constexpr int64_t kPayments = 100'000;

// Accepts the three codes that mean success for different calls (SQLITE_OK from open, prepare and
// exec, SQLITE_ROW and SQLITE_DONE from step), so one check can wrap them all. Anything else
// throws with the connection's latest error text, so it has to be called before another call on
// the same connection replaces that text.
void Check(int code, sqlite3* database) {
  if (code != SQLITE_OK && code != SQLITE_DONE && code != SQLITE_ROW) throw std::runtime_error(sqlite3_errmsg(database));
}

void Exec(sqlite3* database, const char* sql) { Check(sqlite3_exec(database, sql, nullptr, nullptr, nullptr), database); }

// SQLITE_TRANSIENT makes SQLite copy the bytes during the call. Callers rely on that: many pass a
// temporary string that is gone before the statement is stepped. Parameter indexes count from 1.
void BindText(sqlite3_stmt* statement, int index, const std::string& text) {
  sqlite3_bind_text(statement, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

// A temporary home whose debt.db holds the debts and the payments, and a quiet log.
class Fixture {
 public:
  Fixture() : previousSink_(base::SetLogSink(base::LogChannel::Levelled, [](const std::string&) {})) {
    debts_ = debt::NewDebt("debt");
    payments_ = std::make_unique<ledger::Payments>(*debts_, path(), base::LocalToday);
    // The rows go in through a connection of their own, without any CREATE TABLE, so the tables
    // must already exist by now: debts_ and payments_ have to be built before this point or the
    // first prepare throws.
    sqlite3* database = nullptr;
    Check(sqlite3_open(path().c_str(), &database), database);
    // One transaction around all the inserts. Without it each of the 110,000 rows would be a
    // commit of its own, with its own flush to disk.
    Exec(database, "BEGIN");
    sqlite3_stmt* debt = nullptr;
    Check(sqlite3_prepare_v2(database, "INSERT INTO go_bills (id, due_day, name, debt_type, total, monthly_min, "
                             "monthly_actual, interest) VALUES (?, 5, ?, 'Credit Card', '900000.00', '35', '150', '19.99')",
                             -1, &debt, nullptr), database);
    for (int64_t id = 1; id <= kDebts; ++id) {
      sqlite3_bind_int64(debt, 1, id);
      BindText(debt, 2, "Debt number " + std::to_string(id));
      Check(sqlite3_step(debt), database);
      // A reset makes the statement ready to step again but keeps its bindings, so a round has to
      // bind each value that changes.
      sqlite3_reset(debt);
    }
    sqlite3_finalize(debt);
    sqlite3_stmt* payment = nullptr;
    Check(sqlite3_prepare_v2(database, "INSERT INTO payments (debt_id, paid_on, amount, balance_before, balance_after, "
                             "created_at) VALUES (?, ?, '10.00', '1000000.00', '999990.00', '2026-01-01T00:00:00Z')",
                             -1, &payment, nullptr), database);
    for (int64_t i = 0; i < kPayments; ++i) {
      // Ten characters of date and the terminating zero.
      char date[11];
      // The day stays within 1 to 28, so it exists in every month, and the years run from 2000 to
      // 2025, before the balance date of 2026-01-01 given to each debt below. For i = 27 the year
      // is 2001, the month 1 + 3 = 4 and the day 28: 2001-04-28.
      std::snprintf(date, sizeof date, "%04d-%02d-%02d", static_cast<int>(2000 + i % 26), static_cast<int>(1 + i % 12),
                    static_cast<int>(1 + i % 28));
      // Payments are dealt out in turn: i = 0, 10,000, 20,000 and so on go to debt 1, so one
      // debt's rows lie scattered through the table instead of side by side.
      sqlite3_bind_int64(payment, 1, 1 + i % kDebts);
      BindText(payment, 2, date);
      Check(sqlite3_step(payment), database);
      sqlite3_reset(payment);
    }
    sqlite3_finalize(payment);
    // Every balance known since the first day of 2026, as if each debt had been entered then.
    Exec(database, "INSERT INTO balance_dates (debt_id, known_on) SELECT id, '2026-01-01' FROM go_bills");
    Exec(database, "COMMIT");
    sqlite3_close(database);
    // The rows were written past debts_, so they are read through it once here: a database it
    // cannot read stops the program before any figure is taken.
    if (!debts_->RetrieveDebts().ok()) throw std::runtime_error("cannot read the database");
  }
  // A destructor's body runs before the members are destroyed, so the earlier sink is back in
  // place by the time payments_ and debts_ go away.
  ~Fixture() { base::SetLogSink(base::LogChannel::Levelled, std::move(previousSink_)); }

  ledger::Payments& payments() { return *payments_; }
  debt::Debt& debts() { return *debts_; }
  std::string path() const { return base::HomePath("debt.db"); }

 private:
  // The order of these members matters. They are built from top to bottom and destroyed in
  // reverse, so the home exists before debt.db is opened in it and outlives both objects that use
  // it, and payments_, built on *debts_, goes before debts_.
  TempHome home_;
  base::LogSink previousSink_;
  std::unique_ptr<debt::Debt> debts_;
  std::unique_ptr<ledger::Payments> payments_;
};

// Built on the first call and then used by every benchmark that needs a database, so filling it is
// paid for once and, as each caller asks for it ahead of its loop, outside the timing. What one
// benchmark leaves in debt.db is there for the next: the posting benchmarks add payments that are
// not taken back, while the import benchmarks undo theirs.
Fixture& Shared() {
  static Fixture fixture;
  return fixture;
}

// The writes of a payment, as Post makes them, with nothing read first.
void RawPost(const std::string& path, int64_t debtId, const std::string& total) {
  // Opening and closing the connection are part of what is timed, once for each payment.
  sqlite3* database = nullptr;
  Check(sqlite3_open(path.c_str(), &database), database);
  // IMMEDIATE takes the write lock at the start of the transaction instead of at the first UPDATE.
  Exec(database, "BEGIN IMMEDIATE");
  sqlite3_stmt* update = nullptr;
  Check(sqlite3_prepare_v2(database, "UPDATE `go_bills` SET `total` = ? WHERE `id` = ?", -1, &update, nullptr), database);
  BindText(update, 1, total);
  sqlite3_bind_int64(update, 2, debtId);
  Check(sqlite3_step(update), database);
  // Every statement is finalized before the connection is closed; sqlite3_close refuses to close
  // one that still has statements open.
  sqlite3_finalize(update);
  sqlite3_stmt* insert = nullptr;
  Check(sqlite3_prepare_v2(database, "INSERT INTO `payments` (`debt_id`,`paid_on`,`amount`,`balance_before`,"
                           "`balance_after`,`created_at`,`kind`,`interest`,`note`,`known_before`) VALUES "
                           "(?,'2026-01-02','0.01',?,?,'2026-01-02T00:00:00Z','payment','0.49','','2026-01-01')",
                           -1, &insert, nullptr), database);
  sqlite3_bind_int64(insert, 1, debtId);
  BindText(insert, 2, total);
  BindText(insert, 3, total);
  Check(sqlite3_step(insert), database);
  sqlite3_finalize(insert);
  sqlite3_stmt* date = nullptr;
  // The fixture gave each debt a row in balance_dates, so the conflict branch is the one taken
  // here: the date is updated and no row is added.
  Check(sqlite3_prepare_v2(database, "INSERT INTO `balance_dates` (`debt_id`,`known_on`) VALUES (?,'2026-01-02') "
                           "ON CONFLICT (`debt_id`) DO UPDATE SET `known_on`=excluded.`known_on`", -1, &date, nullptr),
        database);
  sqlite3_bind_int64(date, 1, debtId);
  Check(sqlite3_step(date), database);
  sqlite3_finalize(date);
  Exec(database, "COMMIT");
  sqlite3_close(database);
}

// One cent off a different debt each time, with the interest since its balance date.
void PostPayment(benchmark::State& state) {
  Fixture& fixture = Shared();
  int64_t round = 0;
  for (auto _ : state) {
    // Walks the ids in a circle: round 0 posts to debt 1, round 9,999 to debt 10,000 and round
    // 10,000 to debt 1 again. The count starts over each time the library calls this function, so
    // later runs meet debts that earlier runs have already posted to.
    const int64_t id = 1 + round++ % kDebts;
    const auto answer = fixture.payments().Post(R"({"kind":"payment","debtId":)" + std::to_string(id) +
                                                R"(,"on":"2026-01-02","amount":"0.01"})");
    // SkipWithError marks the result as failed but does not leave the loop by itself.
    if (!answer.second.ok()) state.SkipWithError(answer.second.message().c_str());
  }
}

void BaselinePost(benchmark::State& state) {
  Fixture& fixture = Shared();
  int64_t round = 0;
  // The total is the fixture's 900000.00 less one cent, the same step a first PostPayment makes
  // before interest. It is a constant, so nothing is read or worked out here.
  for (auto _ : state) RawPost(fixture.path(), 1 + round++ % kDebts, "899999.99");
}

void Estimate(benchmark::State& state) {
  Fixture& fixture = Shared();
  int64_t round = 0;
  for (auto _ : state) {
    const auto answer = fixture.payments().Estimate(1 + round++ % kDebts, "2026-01-02");
    if (!answer.second.ok()) state.SkipWithError(answer.second.message().c_str());
    // Keeps the compiler from dropping an answer that nothing else uses.
    benchmark::DoNotOptimize(answer.first.data());
  }
}

void Progress(benchmark::State& state) {
  Fixture& fixture = Shared();
  for (auto _ : state) {
    const auto answer = fixture.payments().Progress();
    if (!answer.second.ok()) state.SkipWithError(answer.second.message().c_str());
    benchmark::DoNotOptimize(answer.first.data());
  }
}

// What Progress() cannot do without: every payment's row read once, through the C API.
void BaselineReadPayments(benchmark::State& state) {
  Fixture& fixture = Shared();
  for (auto _ : state) {
    sqlite3* database = nullptr;
    Check(sqlite3_open(fixture.path().c_str(), &database), database);
    sqlite3_stmt* select = nullptr;
    Check(sqlite3_prepare_v2(database, "SELECT `id`,`debt_id`,`paid_on`,`amount`,`balance_before`,`balance_after` "
                             "FROM `payments`", -1, &select, nullptr), database);
    size_t bytes = 0;
    while (sqlite3_step(select) == SQLITE_ROW) {
      // Columns count from 0, so 2 to 5 are the date and the three amounts; the two ids are not
      // fetched. Measuring each text makes SQLite hand over the value, where stepping alone would
      // not. strlen needs a pointer that is not null, so these columns must hold a value in every
      // row.
      for (int column = 2; column < 6; ++column) {
        bytes += std::strlen(reinterpret_cast<const char*>(sqlite3_column_text(select, column)));
      }
    }
    sqlite3_finalize(select);
    sqlite3_close(database);
    benchmark::DoNotOptimize(bytes);
  }
}

// Sets the size of the generated file and is also the number of lines ReadStatementFile expects
// back.
constexpr int kStatementLines = 2'000;

// A year of a busy card as its lender exports it: OFX 1 in Windows-1252, CRLF, leaf elements
// without end tags, 2,000 lines of every kind.
const std::string& YearOfStatements() {
  // The text is made on the first call and kept. The benchmarks ask for it before their loops, so
  // making it is not timed.
  static const std::string file = [] {
    std::string out =
        "OFXHEADER:100\r\nDATA:OFXSGML\r\nVERSION:102\r\nSECURITY:NONE\r\nENCODING:USASCII\r\nCHARSET:1252\r\n"
        "COMPRESSION:NONE\r\nOLDFILEUID:NONE\r\nNEWFILEUID:NONE\r\n\r\n<OFX>\r\n<SIGNONMSGSRSV1>\r\n<SONRS>\r\n"
        "<STATUS>\r\n<CODE>0\r\n<SEVERITY>INFO\r\n</STATUS>\r\n<DTSERVER>20270102083000.000[-5:EST]\r\n"
        "<LANGUAGE>ENG\r\n</SONRS>\r\n</SIGNONMSGSRSV1>\r\n<CREDITCARDMSGSRSV1>\r\n<CCSTMTTRNRS>\r\n<TRNUID>1\r\n"
        "<CCSTMTRS>\r\n<CURDEF>USD\r\n<CCACCTFROM>\r\n<ACCTID>4111222233334444\r\n</CCACCTFROM>\r\n"
        "<BANKTRANLIST>\r\n<DTSTART>20260101\r\n<DTEND>20261231\r\n";
    // The two arrays are read with the same index and must stay in step: entry 3, the CREDIT, is
    // the payment, and it alone gets a positive amount below.
    const char* types[] = {"DEBIT", "DEBIT", "DEBIT", "CREDIT", "FEE", "INT"};
    // \xC9 and \xDC are single Windows-1252 bytes for accented letters and are not valid UTF-8, so
    // the reader has real conversion to do. A hex escape takes in every hex digit that follows it:
    // here a space and an N end the two escapes, but a letter from A to F would be swallowed.
    const char* names[] = {"CAF\xC9 M\xDCNCHEN", "GROCERY OUTLET #1234", "FUEL STOP 88", "PAYMENT - THANK YOU",
                           "LATE FEE", "INTEREST CHARGE ON PURCHASES"};
    for (int i = 0; i < kStatementLines; ++i) {
      const int kind = i % 6;
      char line[400];
      // Months rise evenly over the file while days go round, so dates within a month are not
      // sorted. For i = 1,000: kind 4, a FEE named LATE FEE, month 1 + 12,000 / 2,000 = 7, day 1 +
      // 20 = 21, amount -101.00 and FITID 2026001000. The FITID is built from i, so no two lines
      // share one.
      std::snprintf(line, sizeof line,
                    "<STMTTRN>\r\n<TRNTYPE>%s\r\n<DTPOSTED>2026%02d%02d120000.000[-5:EST]\r\n<TRNAMT>%s%d.%02d\r\n"
                    "<FITID>2026%06d\r\n<NAME>%s\r\n<MEMO>Ref %d\r\n</STMTTRN>\r\n",
                    types[kind], 1 + i * 12 / kStatementLines, 1 + i % 28, kind == 3 ? "" : "-", 1 + i % 300, i % 100,
                    i, names[kind], i);
      out += line;
    }
    out += "</BANKTRANLIST>\r\n<LEDGERBAL>\r\n<BALAMT>-1523.47\r\n<DTASOF>20261231\r\n</LEDGERBAL>\r\n"
           "</CCSTMTRS>\r\n</CCSTMTTRNRS>\r\n</CREDITCARDMSGSRSV1>\r\n</OFX>\r\n";
    return out;
  }();
  return file;
}

std::string Base64(const std::string& bytes) {
  static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  for (size_t at = 0; at < bytes.size(); at += 3) {
    // The last group may hold only one or two bytes; the missing ones count as zero.
    const size_t left = std::min<size_t>(3, bytes.size() - at);
    uint32_t bits = 0;
    // The cast matters for bytes above 0x7F, which the file has: a negative char would be
    // sign-extended and set the bits of its neighbours.
    for (size_t i = 0; i < 3; ++i) bits = (bits << 8) | (i < left ? static_cast<unsigned char>(bytes[at + i]) : 0);
    // A group of n bytes gives n + 1 characters and is filled up to four with '='. The single byte
    // "M" (0x4D) becomes 0x4D0000, whose first two groups of six bits are 19 and 16: "TQ==".
    for (size_t i = 0; i < 4; ++i) out += i <= left ? kAlphabet[(bits >> (18 - 6 * i)) & 63] : '=';
  }
  return out;
}

void ReadStatementFile(benchmark::State& state) {
  const std::string& file = YearOfStatements();
  for (auto _ : state) {
    const base::StatusOr<ledger::Statement> read = ledger::ReadOfx(file);
    // Counting the lines keeps a reader that drops some from passing as a fast one. The ok() test
    // comes first because value() may only be used after it.
    if (!read.ok() || read.value().accounts[0].lines.size() != kStatementLines) state.SkipWithError("not read");
  }
}

// The whole preview call: the file's base64 decoded, the debt checked among 10,000, the
// statement read and written as JSON.
void PreviewStatement(benchmark::State& state) {
  Fixture& fixture = Shared();
  // The Statements object and the base64 text are made once, ahead of the loop, so only Read is
  // timed.
  ledger::Statements statements(fixture.debts(), fixture.path(), base::LocalToday);
  const std::string content = Base64(YearOfStatements());
  for (auto _ : state) {
    const auto answer = statements.Read(1, "year.ofx", content, "{}");
    if (!answer.second.ok()) state.SkipWithError(answer.second.message().c_str());
    benchmark::DoNotOptimize(answer.first.data());
  }
}

// The year's file imported into a debt: the whole Import call (the base64 decoded, the file
// read, each line's origin looked up, the entries posted in one transaction); then, untimed,
// undone, so that each round posts the same entries.
constexpr int64_t kImportDebt = kDebts;

// Takes back what was last posted to kImportDebt. The call names the debt and not the import, so
// it has to follow the import directly, with nothing else posted to that debt in between. The
// clock stands still meanwhile.
void Undo(benchmark::State& state, Fixture& fixture) {
  state.PauseTiming();
  const auto undone = fixture.payments().Undo(kImportDebt);
  if (!undone.second.ok()) state.SkipWithError(undone.second.message().c_str());
  state.ResumeTiming();
}

void ImportStatement(benchmark::State& state) {
  Fixture& fixture = Shared();
  ledger::Statements statements(fixture.debts(), fixture.path(), base::LocalToday);
  const std::string content = Base64(YearOfStatements());
  for (auto _ : state) {
    const auto answer = statements.Import(kImportDebt, "year.ofx", content, "{}");
    if (!answer.second.ok()) state.SkipWithError(answer.second.message().c_str());
    Undo(state, fixture);
  }
}

// The import's writes as the ledger's store makes them (the debt read, the entries checked
// and written, the choices remembered), from the plan the file gives.
struct ImportWrites {
  ledger::ImportPlan plan;
  // rows[i] holds the stored amounts of plan.entries[i]; the baseline walks both with one index.
  std::vector<ledger::PlannedRow> rows;
  // The debt's balance after the last entry.
  std::string total;
};

const ImportWrites& WritesOfTheYear(Fixture& fixture) {
  // Runs one real import, reads back what it stored and undoes it, so the baseline writes the very
  // figures the store worked out. This happens on the first call only. If it throws, the static
  // stays unset and the next call tries again.
  static const ImportWrites writes = [&] {
    ImportWrites out;
    ledger::Statements statements(fixture.debts(), fixture.path(), base::LocalToday);
    const auto answer = statements.Import(kImportDebt, "year.ofx", Base64(YearOfStatements()), "{}");
    if (!answer.second.ok()) throw std::runtime_error(answer.second.message());
    sqlite3* database = nullptr;
    Check(sqlite3_open(fixture.path().c_str(), &database), database);
    sqlite3_stmt* select = nullptr;
    // The highest import id is the import made just above. Ordering by p.id gives the entries in
    // the order they were inserted, which the running total and the dates taken from neighbouring
    // entries depend on. ifnull is needed because the lambda below builds a string straight from
    // the column's pointer, which is null for a NULL column.
    Check(sqlite3_prepare_v2(database, "SELECT p.kind, p.paid_on, p.amount, p.balance_before, p.balance_after, p.note, "
                             "ifnull(e.origin, '') FROM payments p JOIN imported_entries e ON e.entry_id = p.id WHERE "
                             "e.import_id = (SELECT max(id) FROM statement_imports) ORDER BY p.id", -1, &select, nullptr),
          database);
    const auto text = [&](int column) { return std::string(reinterpret_cast<const char*>(sqlite3_column_text(select, column))); };
    while (sqlite3_step(select) == SQLITE_ROW) {
      ledger::PlannedEntry entry;
      entry.kind = *ledger::KindNamed(text(0));
      entry.on = *ledger::ReadDate(text(1));
      const base::Cents amount = *base::ReadCents(text(2));
      const base::Cents before = *base::ReadCents(text(3));
      const base::Cents after = *base::ReadCents(text(4));
      // A Statement entry is planned by the balance it sets, so its amount is taken from
      // balance_after; other kinds keep the stored amount. rows keeps the stored amount for both.
      entry.amount = entry.kind == ledger::Kind::Statement ? after : amount;
      entry.note = text(5);
      entry.origin = text(6);
      out.plan.entries.push_back(entry);
      out.rows.push_back({amount, before, after, std::nullopt});
      // Overwritten on each row, so the last entry's balance is the one that remains.
      out.total = text(4);
    }
    sqlite3_finalize(select);
    sqlite3_close(database);
    // The import stores one entry more than the lines it counts, so 2,001 entries would mean 2,000
    // lines. This and back() below need at least one entry.
    out.plan.lines = static_cast<int64_t>(out.plan.entries.size()) - 1;
    out.plan.on = out.plan.entries.back().on;
    out.plan.fileName = "year.ofx";
    // The account is the ACCTID written by YearOfStatements.
    out.plan.choices = R"({"account":"4111222233334444","columns":null,"dateOrder":null,"reversed":false})";
    // Leaves the debt without the import, so that the benchmarks can post the same entries again.
    const auto undone = fixture.payments().Undo(kImportDebt);
    if (!undone.second.ok()) throw std::runtime_error(undone.second.message());
    return out;
  }();
  return writes;
}

void PostStatementImport(benchmark::State& state) {
  Fixture& fixture = Shared();
  const ImportWrites& writes = WritesOfTheYear(fixture);
  // Ignores the debt's standing and hands back a copy of the finished plan, so reading the file
  // and looking up origins stay out of this figure. The string alternative is not used here.
  const ledger::PlanImport plan = [&](const ledger::ImportStanding&) -> std::variant<ledger::ImportPlan, std::string> {
    return writes.plan;
  };
  for (auto _ : state) {
    const auto done = ledger::PostImport(fixture.path(), kImportDebt, plan, "2027-01-05T00:00:00Z");
    if (!done.ok()) state.SkipWithError(done.status().message().c_str());
    Undo(state, fixture);
  }
}

// The same writes through the SQLite C API: the import's row, every entry, the choices, the
// debt's total and balance date, in one transaction; nothing read first.
void BaselineImportWrites(benchmark::State& state) {
  Fixture& fixture = Shared();
  const ImportWrites& writes = WritesOfTheYear(fixture);
  for (auto _ : state) {
    sqlite3* database = nullptr;
    Check(sqlite3_open(fixture.path().c_str(), &database), database);
    Exec(database, "BEGIN IMMEDIATE");
    sqlite3_stmt* import = nullptr;
    // The total and date before the import are literals, and the untimed part below puts the same
    // two values back. Change them together.
    Check(sqlite3_prepare_v2(database, "INSERT INTO `statement_imports` (`debt_id`,`statement_on`,`file_name`,`entries`,"
                             "`total_before`,`known_before`,`started`,`created_at`) VALUES (?,'2026-12-31','year.ofx',?,"
                             "'900000.00','2026-01-02',0,'2027-01-05T00:00:00Z')", -1, &import, nullptr), database);
    sqlite3_bind_int64(import, 1, kImportDebt);
    sqlite3_bind_int64(import, 2, writes.plan.lines);
    Check(sqlite3_step(import), database);
    sqlite3_finalize(import);
    // Read before the loop, since each insert on this connection replaces the last row id.
    const int64_t importId = sqlite3_last_insert_rowid(database);
    sqlite3_stmt* insert = nullptr;
    Check(sqlite3_prepare_v2(database, "INSERT INTO `payments` (`debt_id`,`paid_on`,`amount`,`balance_before`,"
                             "`balance_after`,`created_at`,`kind`,`interest`,`note`,`known_before`) "
                             "VALUES (?,?,?,?,?,'2027-01-05T00:00:00Z',?,'0.00',?,?)", -1, &insert, nullptr), database);
    sqlite3_stmt* origin = nullptr;
    Check(sqlite3_prepare_v2(database, "INSERT INTO `imported_entries` (`entry_id`,`debt_id`,`import_id`,`origin`) "
                             "VALUES (?,?,?,?)", -1, &origin, nullptr), database);
    for (size_t at = 0; at < writes.rows.size(); ++at) {
      const ledger::PlannedEntry& entry = writes.plan.entries[at];
      const ledger::PlannedRow& row = writes.rows[at];
      sqlite3_bind_int64(insert, 1, kImportDebt);
      BindText(insert, 2, base::DateText(entry.on));
      BindText(insert, 3, base::CentsText(row.amount));
      BindText(insert, 4, base::CentsText(row.before));
      BindText(insert, 5, base::CentsText(row.after));
      BindText(insert, 6, ledger::KindName(entry.kind));
      BindText(insert, 7, entry.note);
      // Each entry records the balance date that held before it: the first gets the debt's own,
      // and every later one the date of the entry before it.
      BindText(insert, 8, at == 0 ? "2026-01-02" : base::DateText(writes.plan.entries[at - 1].on));
      Check(sqlite3_step(insert), database);
      sqlite3_reset(insert);
      // The payment's id has to be taken between the two steps: the insert into imported_entries
      // that follows may change the last row id.
      sqlite3_bind_int64(origin, 1, sqlite3_last_insert_rowid(database));
      sqlite3_bind_int64(origin, 2, kImportDebt);
      sqlite3_bind_int64(origin, 3, importId);
      // The NULL must be bound explicitly. Bindings survive a reset, so leaving the parameter
      // alone would repeat the previous entry's origin.
      if (entry.origin.empty()) sqlite3_bind_null(origin, 4);
      else BindText(origin, 4, entry.origin);
      Check(sqlite3_step(origin), database);
      sqlite3_reset(origin);
    }
    sqlite3_finalize(origin);
    sqlite3_finalize(insert);
    sqlite3_stmt* choices = nullptr;
    // The cleanup below leaves this row in place, so from the second round on it is updated, not
    // inserted.
    Check(sqlite3_prepare_v2(database, "INSERT INTO `import_choices` (`debt_id`,`choices`) VALUES (?,?) ON CONFLICT"
                             "(`debt_id`) DO UPDATE SET `choices` = excluded.`choices`", -1, &choices, nullptr), database);
    sqlite3_bind_int64(choices, 1, kImportDebt);
    BindText(choices, 2, writes.plan.choices);
    Check(sqlite3_step(choices), database);
    sqlite3_finalize(choices);
    sqlite3_stmt* update = nullptr;
    Check(sqlite3_prepare_v2(database, "UPDATE `go_bills` SET `total` = ? WHERE `id` = ?", -1, &update, nullptr), database);
    BindText(update, 1, writes.total);
    sqlite3_bind_int64(update, 2, kImportDebt);
    Check(sqlite3_step(update), database);
    sqlite3_finalize(update);
    sqlite3_stmt* date = nullptr;
    Check(sqlite3_prepare_v2(database, "INSERT INTO `balance_dates` (`debt_id`,`known_on`) VALUES (?,'2026-12-31') "
                             "ON CONFLICT (`debt_id`) DO UPDATE SET `known_on`=excluded.`known_on`", -1, &date, nullptr),
          database);
    sqlite3_bind_int64(date, 1, kImportDebt);
    Check(sqlite3_step(date), database);
    sqlite3_finalize(date);
    Exec(database, "COMMIT");
    sqlite3_close(database);
    // Taken back as Undo takes an import back, untimed.
    state.PauseTiming();
    Check(sqlite3_open(fixture.path().c_str(), &database), database);
    Exec(database, "BEGIN IMMEDIATE");
    // The payments go first because they are found through imported_entries; with those rows
    // deleted beforehand the subquery would be empty and the payments would stay.
    Exec(database, ("DELETE FROM payments WHERE id IN (SELECT entry_id FROM imported_entries WHERE import_id = " +
                    std::to_string(importId) + ")").c_str());
    Exec(database, ("DELETE FROM imported_entries WHERE import_id = " + std::to_string(importId)).c_str());
    Exec(database, ("DELETE FROM statement_imports WHERE id = " + std::to_string(importId)).c_str());
    // Total and balance date return to the values the import's row recorded as the state before
    // it.
    Exec(database, ("UPDATE go_bills SET total = '900000.00' WHERE id = " + std::to_string(kImportDebt)).c_str());
    Exec(database, ("UPDATE balance_dates SET known_on = '2026-01-02' WHERE debt_id = " + std::to_string(kImportDebt)).c_str());
    Exec(database, "COMMIT");
    sqlite3_close(database);
    // The rows were changed past the Debt object, so they are read through it again while the
    // clock is stopped.
    if (!fixture.debts().RetrieveDebts().ok()) state.SkipWithError("cannot read the database");
    state.ResumeTiming();
  }
}

// Every byte of the same file looked at once: the least any reader must do.
void BaselineScanStatementFile(benchmark::State& state) {
  const std::string& file = YearOfStatements();
  for (auto _ : state) benchmark::DoNotOptimize(std::count(file.begin(), file.end(), '<'));
}

// Without random interleaving the benchmarks run in this order, so Progress and
// BaselineReadPayments meet the payments added by PostPayment and BaselinePost besides the
// fixture's 100,000.
BENCHMARK(PostPayment)->Unit(benchmark::kMillisecond);
BENCHMARK(BaselinePost)->Unit(benchmark::kMillisecond);
BENCHMARK(Estimate)->Unit(benchmark::kMicrosecond);
BENCHMARK(Progress)->Unit(benchmark::kMillisecond);
BENCHMARK(BaselineReadPayments)->Unit(benchmark::kMillisecond);
BENCHMARK(ReadStatementFile)->Unit(benchmark::kMillisecond);
BENCHMARK(PreviewStatement)->Unit(benchmark::kMillisecond);
BENCHMARK(BaselineScanStatementFile)->Unit(benchmark::kMillisecond);
BENCHMARK(ImportStatement)->Unit(benchmark::kMillisecond);
BENCHMARK(PostStatementImport)->Unit(benchmark::kMillisecond);
BENCHMARK(BaselineImportWrites)->Unit(benchmark::kMillisecond);

}  // namespace

// The benchmarks above register themselves before main runs, but the fixture is built only when
// one that needs it starts.
BENCHMARK_MAIN();
