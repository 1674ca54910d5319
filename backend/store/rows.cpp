/*
 * Carries rows between SQLite and plain values in both directions. Reading copies each column by
 * the type of the value stored in it; writing turns a list of named values into an INSERT. A
 * RowWriter keeps a pointer to its connection, which must outlive it, and keeps its prepared
 * statements for later rows.
 */
#include "backend/store/rows.hpp"

#include <cctype>

#include "backend/store/connection.hpp"

namespace store {

// NULL matches no branch, so the value keeps its default type, Null.
Value ReadValue(const SQLite::Column& column) {
  Value value;
  if (column.isInteger()) {
    value.type = Value::Type::Integer;
    value.integer = column.getInt64();
  } else if (column.isFloat()) {
    value.type = Value::Type::Real;
    value.real = column.getDouble();
  } else if (column.isText()) {
    value.type = Value::Type::Text;
    value.bytes = column.getString();
  } else if (column.isBlob()) {
    value.type = Value::Type::Blob;
    value.bytes.assign(static_cast<const char*>(column.getBlob()), static_cast<size_t>(column.getBytes()));
  }
  return value;
}

void BindValue(SQLite::Statement& statement, int index, const Value& value) {
  switch (value.type) {
    case Value::Type::Null: statement.bind(index); break;
    case Value::Type::Integer: statement.bind(index, value.integer); break;
    case Value::Type::Real: statement.bind(index, value.real); break;
    case Value::Type::Text: statement.bind(index, value.bytes); break;
    case Value::Type::Blob:
      // An empty string's data() is not null, so an empty blob is stored as a blob of no bytes and
      // not as NULL.
      statement.bind(index, value.bytes.data(), static_cast<int>(value.bytes.size()));
      break;
  }
}

Rows ReadRows(Statement& query) {
  Rows read;
  // The names are taken before the first step, so a query without rows still gives its columns.
  for (int i = 0; i < query.getColumnCount(); ++i) read.columns.emplace_back(query.getColumnName(i));
  while (query.executeStep()) {
    std::vector<Value>& row = read.rows.emplace_back();
    for (int i = 0; i < query.getColumnCount(); ++i) row.push_back(ReadValue(query.getColumn(i)));
  }
  return read;
}

RowWriter::RowWriter(Connection& connection, std::string table) : connection_(&connection), table_(std::move(table)) {
  Statement info(connection, "SELECT `name`,`type`,`notnull`,`dflt_value`,`pk` FROM pragma_table_info(?)");
  info.bind(1, table_);
  while (info.executeStep()) {
    Column column;
    column.name = info.getColumn(0).getString();
    // `go_bills` declares its id as `integer`; in capitals it matches the INTEGER test below.
    for (const char c : info.getColumn(1).getString()) column.type += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    const bool primaryKey = info.getColumn(4).getInt() > 0 && column.type == "INTEGER";
    column.required = info.getColumn(2).getInt() != 0 && info.getColumn(3).isNull() && !primaryKey;
    columns_.push_back(std::move(column));
  }
}

// Defined here, where Statement is complete, because destroying `inserts_` needs its full type.
RowWriter::~RowWriter() = default;
RowWriter::RowWriter(RowWriter&&) noexcept = default;

// The joined names are the cache key: id and name give "`id`,`name`" and VALUES (?,?). The same
// names in another order make a second statement.
void RowWriter::Write(const NamedValues& row) {
  std::string names;
  for (const auto& [name, value] : row) names += (names.empty() ? "`" : ",`") + name + "`";
  auto found = inserts_.find(names);
  if (found == inserts_.end()) {
    std::string sql = "INSERT INTO `" + table_ + "` ";
    // SQLite takes no empty column list, so a row without values needs this form.
    if (row.empty()) sql += "DEFAULT VALUES";
    else sql += "(" + names + ") VALUES (";
    for (size_t i = 0; i < row.size(); ++i) sql += i ? ",?" : "?";
    if (!row.empty()) sql += ")";
    found = inserts_.emplace(names, std::make_unique<Statement>(*connection_, sql)).first;
  }
  Statement& insert = *found->second;
  // SQLite refuses to bind to a statement that has been stepped and not reset, as a reused one
  // has.
  insert.reset();
  insert.clearBindings();
  for (size_t i = 0; i < row.size(); ++i) BindValue(insert, static_cast<int>(i) + 1, row[i].second);
  insert.exec();
}

}  // namespace store
