/*
 * Opens the store's SQLite databases and wraps statements and transactions so that a failure
 * carries the SQL it came from. Open creates the file if asked, reads the schema version from the
 * file's header and migrates when that is below what the caller needs. Naming turns SQLite's
 * exceptions into StatementFailure; Open logs these and returns a status, while other callers
 * receive the exception. Slow and failed statements go to the same log channel.
 */
#include "backend/store/connection.hpp"

#include <sqlite3.h>

#include <cstdio>
#include <ctime>

#include "base/file_system.hpp"
#include "base/local_time.hpp"
#include "base/log_sinks.hpp"

namespace store {
namespace {

std::string LocalTimestamp() {
  const base::LocalTime local = base::LocalTimeAt(std::time(nullptr));
  char text[32];
  std::strftime(text, sizeof text, "%Y/%m/%d %H:%M:%S", &local.fields);
  return text;
}

void WriteDiagnostic(std::string_view message, std::string_view sql) {
  std::string line = LocalTimestamp();
  line += " sqlite: ";
  line += message;
  line += " [";
  line += sql;
  line += ']';
  base::WriteLogLine(base::LogChannel::Database, line);
}

// The SQL text as written in the program: bound values (the user's data) are not shown.
int ReportSlowStatement(unsigned event, void*, void* statement, void* elapsed) {
  if (event != SQLITE_TRACE_PROFILE) return 0;
  const auto nanoseconds = *static_cast<const sqlite3_int64*>(elapsed);
  // SQLite passes the run time in nanoseconds. A statement exactly at the threshold is logged;
  // 2,500,000 reads "2.500 ms".
  if (nanoseconds < std::chrono::nanoseconds(kSlowStatement).count()) return 0;
  char message[64];
  std::snprintf(message, sizeof message, "slow statement, %.3f ms",
                static_cast<double>(nanoseconds) / 1e6);
  const char* sql = sqlite3_sql(static_cast<sqlite3_stmt*>(statement));
  WriteDiagnostic(message, sql != nullptr ? sql : "");
  return 0;
}

template <typename Work>
auto Naming(const std::string& sql, Work&& work) {
  try {
    return work();
  } catch (const SQLite::Exception& error) {
    throw StatementFailure(sql, error.what());
  }
}

// The version in the file's header, read without SQLite so that a file already up to date
// costs no statement; nothing when the header is no database's or a journal beside the file
// says a write may be under way (its pages may not be the committed ones).
std::optional<int> HeaderVersion(const std::string& path) {
  for (const char* beside : {"-journal", "-wal"}) {
    if (base::PathExists(path + beside)) return std::nullopt;
  }
  const std::optional<std::string> header = base::ReadFileAt(path, 0, 64);
  if (!header) return std::nullopt;
  // SQLite takes a file of no bytes for an empty database, so its version is 0 and not unknown.
  if (header->empty()) return 0;
  static constexpr char kMagic[] = "SQLite format 3";  // and its terminating zero
  // The explicit length keeps the terminating zero in the comparison, which a string built from
  // the literal alone would lose.
  if (header->size() < 64 || header->compare(0, sizeof kMagic, std::string(kMagic, sizeof kMagic)) != 0) {
    return std::nullopt;
  }
  // Big-endian, 60 bytes in.
  const auto byte = [&](size_t at) { return static_cast<uint32_t>(static_cast<unsigned char>((*header)[at])); };
  // Going through unsigned char keeps a byte of 128 or more from spreading its sign into the
  // higher bits. Bytes 0, 0, 1, 4 give 260.
  return static_cast<int>(byte(60) << 24 | byte(61) << 16 | byte(62) << 8 | byte(63));
}

// With the busy timeout SQLite waits for another connection's lock for a while before it reports
// the database as busy.
std::unique_ptr<SQLite::Database> Prepared(std::unique_ptr<SQLite::Database> database) {
  database->setBusyTimeout(static_cast<int>(kBusyTimeout.count()));
  sqlite3_trace_v2(database->getHandle(), SQLITE_TRACE_PROFILE, ReportSlowStatement, nullptr);
  return database;
}

}  // namespace

// The SQL is compiled in the base constructor, so only a try around the initialiser list can catch
// its errors. The handler uses the parameter, as the base no longer exists there.
Statement::Statement(Connection& connection, const std::string& sql) try
    : SQLite::Statement(connection.database(), sql) {
} catch (const SQLite::Exception& error) {
  throw StatementFailure(sql, error.what());
}

bool Statement::executeStep() {
  return Naming(getQuery(), [this] { return SQLite::Statement::executeStep(); });
}

int Statement::exec() {
  return Naming(getQuery(), [this] { return SQLite::Statement::exec(); });
}

void Connection::Run(const std::string& sql) {
  Naming(sql, [&] { return database_->exec(sql); });
}

// The first column of the first row. No row and a NULL both give 0, so a caller cannot tell them
// from a stored 0.
int64_t Connection::Integer(const std::string& sql) {
  Statement query(*this, sql);
  return query.executeStep() ? query.getColumn(0).getInt64() : 0;
}

bool Connection::HasTable(const std::string& name) {
  Statement query(*this, "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = ?");
  query.bind(1, name);
  return query.executeStep() && query.getColumn(0).getInt() > 0;
}

int Connection::Version() { return static_cast<int>(Integer("PRAGMA user_version")); }

// BEGIN IMMEDIATE takes the write lock at once, so waiting for another writer happens here and not
// halfway through the work. If it throws, the destructor does not run and nothing is rolled back.
Transaction::Transaction(Connection& connection, Kind kind) : connection_(connection) {
  connection_.Run(kind == Kind::Write ? "BEGIN IMMEDIATE" : "BEGIN");
}

Transaction::~Transaction() {
  if (!open_) return;
  try {
    // Called on the database and not through Run, so that a failure arrives as the
    // SQLite::Exception caught below; an exception leaving a destructor would end the program.
    connection_.database().exec("ROLLBACK");
  } catch (const SQLite::Exception&) {
    // SQLite rolled back by itself after the failure that brought us here.
  }
}

void Transaction::Commit() {
  connection_.Run("COMMIT");
  // Reached only when COMMIT succeeded; after a failed one the destructor still rolls back.
  open_ = false;
}

std::string NewerFileText(int version) {
  return "it was written by a newer Tallowin (its schema is version " + std::to_string(version) +
         "; this one knows up to " + std::to_string(static_cast<int>(kNewest)) +
         "), so this one does not change it";
}

Opened Open(const std::string& path, Version need, Access access, WhenMissing whenMissing) {
  const bool create = whenMissing == WhenMissing::Create;
  const bool created = create && base::CreateNewPrivateFile(path);
  Opened opened;
  try {
    // Each connection serves one operation on one thread: SQLite's own mutex is not needed.
    opened.connection = std::make_unique<Connection>(Prepared(std::make_unique<SQLite::Database>(
        path, SQLite::OPEN_READWRITE | (create ? SQLite::OPEN_CREATE : 0) | SQLite::OPEN_NOMUTEX)));
    Connection& connection = *opened.connection;
    std::optional<int> version = HeaderVersion(path);
    // An unknown version counts as 0. With a need of 3, a header saying 2 or an unreadable one
    // leads to Migrate, while 3 or 5 does not.
    if (version.value_or(0) < static_cast<int>(need)) {
      version = Migrate(connection, need, create);
    } else if (!version && access == Access::Write) {
      // Reached only when `need` is not above 0, as the branch above takes an unknown version
      // otherwise. A writer must still know it for the check against kNewest.
      version = connection.Version();
    }
    if (version.value_or(0) > static_cast<int>(kNewest)) {
      if (access == Access::Write) {
        opened.connection.reset();
        opened.status = base::Status::Failure(NewerFileText(*version));
        return opened;
      }
      // A newer file may still be read; query_only makes SQLite refuse changes through this
      // connection.
      connection.Run("PRAGMA query_only = 1");
    }
  } catch (const StatementFailure& failure) {
    ReportFailedStatement(failure.statement(), failure.what());
    opened.connection.reset();
    opened.status = base::Status::Failure(failure.what());
  } catch (const SQLite::Exception& error) {
    // Failures that name no statement, such as one in opening the file, are returned without a log
    // line here.
    opened.connection.reset();
    opened.status = base::Status::Failure(error.what());
  }
  // Only a file this call created is removed, and after its connection is gone; one that was there
  // before stays, whatever failed.
  if (!opened.connection && created) base::RemoveFile(path);
  return opened;
}

// Skips Prepared, so there is no busy timeout and no slow statement log, and failures are thrown
// to the caller. The database vanishes with its connection.
std::unique_ptr<Connection> OpenInMemory() {
  auto connection = std::make_unique<Connection>(
      std::make_unique<SQLite::Database>(":memory:", SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE));
  Migrate(*connection, kNewest, true);
  return connection;
}

void ReportFailedStatement(std::string_view sql, std::string_view error) { WriteDiagnostic(error, sql); }

}  // namespace store
