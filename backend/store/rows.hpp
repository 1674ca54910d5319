#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <SQLiteCpp/Statement.h>

namespace store {

class Connection;
class Statement;

// One value of a stored row, as SQLite holds it.
struct Value {
  enum class Type { Null, Integer, Real, Text, Blob };
  Type type = Type::Null;
  int64_t integer = 0;
  double real = 0;
  std::string bytes;  // text or blob

  bool operator==(const Value&) const = default;
};

// Rows of one table, with the names of their columns.
struct Rows {
  std::vector<std::string> columns;
  std::vector<std::vector<Value>> rows;

  bool operator==(const Rows&) const = default;
};

// A column of a table as the schema declares it.
struct Column {
  std::string name;
  std::string type;       // as declared, in capitals: INTEGER, TEXT, BLOB
  bool required = false;  // NOT NULL without a default and not the row's own number
};

// Named values of one row; the columns left out take their defaults.
using NamedValues = std::vector<std::pair<std::string, Value>>;

Value ReadValue(const SQLite::Column& column);
void BindValue(SQLite::Statement& statement, int index, const Value& value);
// Every row a query gives, with its columns' names.
Rows ReadRows(Statement& query);

// Inserts rows of named values into one table, each set of names prepared once. Failures
// throw StatementFailure.
class RowWriter {
 public:
  RowWriter(Connection& connection, std::string table);
  ~RowWriter();
  RowWriter(RowWriter&&) noexcept;

  const std::vector<Column>& columns() const { return columns_; }
  void Write(const NamedValues& row);

 private:
  Connection* connection_;
  std::string table_;
  std::vector<Column> columns_;
  std::map<std::string, std::unique_ptr<Statement>> inserts_;
};

}  // namespace store
