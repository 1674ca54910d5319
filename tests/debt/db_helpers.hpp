/*
 * Gives the debt tests direct access to files on disk, so that they can prepare, alter and inspect
 * what a store sees without going through the store. Failures of SQLite come out as exceptions,
 * while the text helpers report none.
 */
#pragma once

#include <SQLiteCpp/SQLiteCpp.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "backend/debt/go_bill.hpp"

// Reads the table straight from the file, bypassing the store, in `id` order.
inline std::vector<debt::GoBill> RowsInFile(const std::string& path) {
  // Read-only without the create flag, so a missing database throws instead of being created by
  // the check itself.
  SQLite::Database database(path, SQLite::OPEN_READONLY);
  SQLite::Statement query(database,
                          "SELECT id, due_day, name, debt_type, total, monthly_min, "
                          "monthly_actual, interest FROM go_bills ORDER BY id");
  std::vector<debt::GoBill> rows;
  while (query.executeStep()) {
    // Fills the record by position, so the column order in the query must match the field order of
    // GoBill.
    rows.push_back({query.getColumn(0).getInt64(), query.getColumn(1).getInt64(),
                    query.getColumn(2).getString(), query.getColumn(3).getString(),
                    query.getColumn(4).getString(), query.getColumn(5).getString(),
                    query.getColumn(6).getString(), query.getColumn(7).getString()});
  }
  return rows;
}

inline void ExecuteInFile(const std::string& path, const std::string& sql) {
  // Creates the database if it is missing, which lets a test build a foreign one from nothing.
  SQLite::Database database(path, SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
  database.exec(sql);
}

inline void WriteTextFile(const std::string& path, const std::string& text) {
  // Replaces any earlier content. The temporary stream closes at the end of the statement, so the
  // text can be read back at once.
  std::ofstream(path, std::ios::binary) << text;
}

inline std::string ReadTextFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream buffer;
  buffer << in.rdbuf();
  return buffer.str();
}

inline debt::GoBill Bill(int64_t id, std::string name, int64_t dueDay = 1) {
  return {id, dueDay, std::move(name), "Credit Card", "1000", "25", "50", "19.9"};
}
