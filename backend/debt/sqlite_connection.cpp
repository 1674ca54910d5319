/*
 * Opens SQLite connections with the store's settings and writes the database diagnostics.
 * OpenDatabase registers ReportSlowStatement with SQLite, which calls it as a statement finishes.
 * Slow statements and the failures passed to ReportFailedStatement both end in WriteDiagnostic as
 * one timestamped line.
 */
#include "backend/debt/sqlite_connection.hpp"

#include <sqlite3.h>

#include <cstdio>
#include <ctime>

#include "base/file_system.hpp"
#include "base/local_time.hpp"
#include "base/log_sinks.hpp"

namespace debt {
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
  // For a profile event SQLite passes the prepared statement and a pointer to its run time in
  // nanoseconds. The limit of 200 ms is 200000000 here, so 250000000 is reported as "250.000 ms".
  const auto nanoseconds = *static_cast<const sqlite3_int64*>(elapsed);
  if (nanoseconds < std::chrono::nanoseconds(kSlowStatement).count()) return 0;
  char message[64];
  std::snprintf(message, sizeof message, "slow statement, %.3f ms",
                static_cast<double>(nanoseconds) / 1e6);
  const char* sql = sqlite3_sql(static_cast<sqlite3_stmt*>(statement));
  WriteDiagnostic(message, sql != nullptr ? sql : "");
  return 0;
}

}  // namespace

OpenedDatabase OpenDatabase(const std::string& path, WhenMissing whenMissing) {
  const bool create = whenMissing == WhenMissing::Create;
  const bool created = create && base::CreateNewPrivateFile(path);
  OpenedDatabase opened;
  try {
    // Each connection serves one operation on one thread: SQLite's own mutex is not needed.
    opened.database = std::make_unique<SQLite::Database>(
        path, SQLite::OPEN_READWRITE | (create ? SQLite::OPEN_CREATE : 0) | SQLite::OPEN_NOMUTEX);
    opened.database->setBusyTimeout(static_cast<int>(kBusyTimeout.count()));
    sqlite3_trace_v2(opened.database->getHandle(), SQLITE_TRACE_PROFILE, ReportSlowStatement,
                     nullptr);
  } catch (const SQLite::Exception& error) {
    // Setting the timeout can throw after the connection exists. Dropping the connection first
    // closes the file before it is removed, and keeps `database` null on failure.
    opened.database.reset();
    if (created) base::RemoveFile(path);
    opened.status = base::Status::Failure(error.what());
  }
  return opened;
}

void ReportFailedStatement(std::string_view sql, std::string_view error) {
  WriteDiagnostic(error, sql);
}

}  // namespace debt
