#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <string_view>

#include <SQLiteCpp/Database.h>

#include "base/status.hpp"

namespace debt {

// How long a connection waits for a lock that another connection or process holds.
inline constexpr std::chrono::milliseconds kBusyTimeout{5000};
// Statements that take longer are reported in the database diagnostics.
inline constexpr std::chrono::milliseconds kSlowStatement{200};

struct OpenedDatabase {
  std::unique_ptr<SQLite::Database> database;  // null when opening failed
  base::Status status = base::Status::Ok();  // a failure holds SQLite's reason alone
};

enum class WhenMissing { Create, Fail };

// Opens the database file at `path` for reading and writing. A file created here gets the
// permission bits 0600; SQLite gives its journal the same bits. The connection waits
// kBusyTimeout for locks and reports slow statements.
OpenedDatabase OpenDatabase(const std::string& path, WhenMissing whenMissing);

// The database layer's diagnostics: failed and slow statements, one line each, on the
// Database channel of the log sinks.
void ReportFailedStatement(std::string_view sql, std::string_view error);

}  // namespace debt
