#pragma once

#include <SQLiteCpp/Database.h>

#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

// A file made from a fixture's SQL text, as the earlier release left it.
inline void WriteFixture(const std::string& path, std::string_view sql) {
  SQLite::Database database(path, SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
  database.exec(std::string(sql));
}

inline std::string FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Every table's rows, each value with its type and, for text and blobs, its bytes in hex; the
// columns are those `columnsOf` names (by default the file's own), so that a file that gained
// columns can be read as it was.
inline std::vector<std::string> RowsOf(SQLite::Database& database, SQLite::Database& columnsOf) {
  std::vector<std::string> rows;
  SQLite::Statement tables(columnsOf, "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name");
  while (tables.executeStep()) {
    const std::string table = tables.getColumn(0).getString();
    SQLite::Statement columns(columnsOf, "SELECT name FROM pragma_table_info(?)");
    columns.bind(1, table);
    std::string select;
    while (columns.executeStep()) {
      const std::string c = "`" + columns.getColumn(0).getString() + "`";
      select += (select.empty() ? "" : "||' '||") + std::string("typeof(") + c + ")||':'||CASE WHEN typeof(" + c +
                ") IN ('text','blob') THEN hex(" + c + ") ELSE quote(" + c + ") END";
    }
    SQLite::Statement query(database, "SELECT '" + table + " '||" + select + " FROM `" + table + "` ORDER BY rowid");
    while (query.executeStep()) rows.push_back(query.getColumn(0).getString());
  }
  return rows;
}

// The schema as SQLite keeps it: each table's and index's statement.
inline std::vector<std::string> SchemaOf(SQLite::Database& database) {
  std::vector<std::string> schema;
  SQLite::Statement query(database, "SELECT type||' '||name||' '||tbl_name||' '||ifnull(sql,'') FROM sqlite_master "
                                    "ORDER BY name");
  while (query.executeStep()) schema.push_back(query.getColumn(0).getString());
  return schema;
}

inline int VersionOf(const std::string& path) {
  SQLite::Database database(path, SQLite::OPEN_READONLY);
  return database.execAndGet("PRAGMA user_version").getInt();
}
