#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include "backend/store/schema.hpp"
#include "base/status.hpp"

namespace store {

// How long a connection waits for a lock that another connection or process holds.
inline constexpr std::chrono::milliseconds kBusyTimeout{5000};
// Statements that take longer are reported in the database diagnostics.
inline constexpr std::chrono::milliseconds kSlowStatement{200};

// A statement that failed: its text as the program wrote it (never the bound values) and
// SQLite's reason, which what() gives alone.
class StatementFailure : public std::runtime_error {
 public:
  StatementFailure(std::string statement, const std::string& reason)
      : std::runtime_error(reason), statement_(std::move(statement)) {}
  const std::string& statement() const { return statement_; }

 private:
  std::string statement_;
};

class Connection;

// A prepared statement whose failures name it: preparing, stepping or running it throws
// StatementFailure. Binding and reading columns are SQLiteCpp's own.
class Statement : public SQLite::Statement {
 public:
  Statement(Connection& connection, const std::string& sql);
  bool executeStep();
  int exec();
};

// One open connection to the database file, closed when it goes. It serves one operation on
// one thread at a time.
class Connection {
 public:
  explicit Connection(std::shared_ptr<SQLite::Database> database) : database_(std::move(database)) {}

  // Runs statements that bind nothing.
  void Run(const std::string& sql);
  // The first column of the first row a query gives, as an integer; 0 when it gives none.
  int64_t Integer(const std::string& sql);
  bool HasTable(const std::string& name);
  // The file's schema version (PRAGMA user_version).
  int Version();
  int64_t LastInsertedRow() const { return database_->getLastInsertRowid(); }

  SQLite::Database& database() { return *database_; }
  // The database itself, for a holder that outlives this connection (an import in memory).
  std::shared_ptr<SQLite::Database> shared() const { return database_; }

 private:
  std::shared_ptr<SQLite::Database> database_;
};

// A transaction, rolled back when it goes uncommitted. A write transaction takes the write
// lock at once, so that two writers queue at the start rather than fail in the middle.
class Transaction {
 public:
  enum class Kind { Read, Write };

  Transaction(Connection& connection, Kind kind);
  ~Transaction();
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;

  void Commit();
  Connection& connection() { return connection_; }

 private:
  Connection& connection_;
  bool open_ = true;
};

enum class WhenMissing { Create, Fail };
enum class Access { Read, Write };

struct Opened {
  std::unique_ptr<Connection> connection;    // null when opening failed
  base::Status status = base::Status::Ok();  // a failure holds the reason alone
};

// Opens the database file at `path` and migrates it, in order, up to the version `need` (see
// schema.hpp). A file created here gets the permission bits 0600; SQLite gives its journal
// the same bits. The connection waits kBusyTimeout for locks and reports slow statements.
//
// A file whose version is newer than this program knows is never written: opened for
// reading it answers queries only; opened for writing it is refused with NewerFileText.
// A file without `go_bills` that holds other tables is not the program's and is not
// migrated; neither is an empty one unless `whenMissing` is Create.
Opened Open(const std::string& path, Version need, Access access, WhenMissing whenMissing = WhenMissing::Fail);

// A database in memory with the newest schema, such as an import is checked in.
std::unique_ptr<Connection> OpenInMemory();

// What a refusal to write a file of a newer version says.
std::string NewerFileText(int version);

// Runs `work`; a failed statement is reported in the database diagnostics and returned as a
// failure holding SQLite's reason.
template <typename Work>
base::Status Guarded(Work&& work);

// The database layer's diagnostics: failed and slow statements, one line each, on the
// Database channel of the log sinks.
void ReportFailedStatement(std::string_view sql, std::string_view error);

template <typename Work>
base::Status Guarded(Work&& work) {
  try {
    work();
    return base::Status::Ok();
  } catch (const StatementFailure& failure) {
    ReportFailedStatement(failure.statement(), failure.what());
    return base::Status::Failure(failure.what());
  } catch (const SQLite::Exception& error) {
    ReportFailedStatement("", error.what());
    return base::Status::Failure(error.what());
  }
}

}  // namespace store
