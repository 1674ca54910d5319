#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include <SQLiteCpp/Database.h>

#include "backend/support/status.hpp"

namespace debt {

// How long a connection waits for a lock that another connection or process holds.
inline constexpr std::chrono::milliseconds kBusyTimeout{5000};
// Statements that take longer are reported on standard output.
inline constexpr std::chrono::milliseconds kSlowStatement{200};

struct OpenedDatabase {
  std::unique_ptr<SQLite::Database> database;  // null when opening failed
  support::Status status = support::Status::Ok();  // a failure holds SQLite's reason alone
};

enum class WhenMissing { Create, Fail };

// Opens the database file at `path` for reading and writing. A file created here gets the
// permission bits 0600; SQLite gives its journal the same bits. The connection waits
// kBusyTimeout for locks and reports slow statements.
OpenedDatabase OpenDatabase(const std::string& path, WhenMissing whenMissing);

// The database layer's diagnostics: failed and slow statements, one line each, to standard
// output unless a sink is set. Returns the sink set before; an empty one restores stdout.
using DiagnosticsSink = std::function<void(const std::string& line)>;
DiagnosticsSink SetDiagnosticsSink(DiagnosticsSink sink);

void ReportFailedStatement(std::string_view sql, std::string_view error);

}  // namespace debt
