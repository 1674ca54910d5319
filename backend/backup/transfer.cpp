#include "backend/backup/transfer.hpp"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <vector>

#include "backend/debt/sqlite_connection.hpp"
#include "backend/debt/sqlite_statements.hpp"
#include "backend/debt/sqlite_store.hpp"
#include "backend/ledger/payments_store.hpp"
#include "backend/debt/terms_store.hpp"
#include "backend/plan/debt_terms.hpp"
#include "backend/plan/kept.hpp"
#include "base/atomic_file.hpp"
#include "base/file_system.hpp"
#include "base/home.hpp"

namespace backup {
namespace {

using base::Status;
using nlohmann::ordered_json;

constexpr const char* kDebts = "go_bills";
constexpr const char* kEntries = "payments";
constexpr const char* kPlans = "kept_plans";
constexpr const char* kPlanDebts = "kept_plan_debts";

// A column's key in the document: its name in camel case, and the debt's type as the bridge
// names it.
std::string KeyOf(const std::string& column) {
  if (column == "debt_type") return "type";
  std::string key;
  bool upper = false;
  for (const char c : column) {
    if (c == '_') {
      upper = true;
      continue;
    }
    key += upper ? static_cast<char>(std::toupper(static_cast<unsigned char>(c))) : c;
    upper = false;
  }
  return key;
}

std::string Hex(const std::string& bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(bytes.size() * 2);
  for (const char c : bytes) {
    hex += kDigits[static_cast<unsigned char>(c) >> 4];
    hex += kDigits[static_cast<unsigned char>(c) & 15];
  }
  return hex;
}

std::optional<std::string> FromHex(const std::string& hex) {
  if (hex.size() % 2 != 0) return std::nullopt;
  const auto digit = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
  };
  std::string bytes;
  bytes.reserve(hex.size() / 2);
  for (size_t i = 0; i < hex.size(); i += 2) {
    const int high = digit(hex[i]);
    const int low = digit(hex[i + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    bytes += static_cast<char>(high << 4 | low);
  }
  return bytes;
}

ordered_json JsonOf(const debt::StoredValue& value) {
  switch (value.type) {
    case debt::StoredValue::Type::Integer: return value.integer;
    case debt::StoredValue::Type::Real: return value.real;
    case debt::StoredValue::Type::Text: return value.bytes;
    case debt::StoredValue::Type::Blob: return Hex(value.bytes);
    case debt::StoredValue::Type::Null: break;
  }
  return nullptr;
}

bool TableExists(SQLite::Database& database, const char* table) {
  SQLite::Statement exists(database, "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = ?");
  exists.bind(1, table);
  return exists.executeStep() && exists.getColumn(0).getInt() > 0;
}

// Every row of a query as an object keyed by its columns' keys, leaving out `skipped`.
ordered_json RowsOf(SQLite::Statement& query, const std::string& skipped = "") {
  const debt::StoredRows rows = debt::ReadStoredRows(query);
  ordered_json objects = ordered_json::array();
  for (const std::vector<debt::StoredValue>& row : rows.rows) {
    ordered_json object = ordered_json::object();
    for (size_t i = 0; i < row.size(); ++i) {
      if (rows.columns[i] != skipped) object[KeyOf(rows.columns[i])] = JsonOf(row[i]);
    }
    objects.push_back(std::move(object));
  }
  return objects;
}

ordered_json DebtsOf(SQLite::Database& database) {
  if (!TableExists(database, kDebts)) return ordered_json::array();
  const bool dated = TableExists(database, "balance_dates");
  SQLite::Statement query(database, dated ? "SELECT g.*, b.`known_on` FROM `go_bills` g LEFT JOIN `balance_dates` b "
                                            "ON b.`debt_id` = g.`id` ORDER BY g.`id`"
                                          : "SELECT *, NULL AS `known_on` FROM `go_bills` ORDER BY `id`");
  ordered_json debts = RowsOf(query);
  for (ordered_json& debt : debts) {
    ordered_json date = std::move(debt["knownOn"]);
    debt.erase("knownOn");
    debt["balanceDate"] = std::move(date);
    const std::optional<std::string> terms =
        debt["id"].is_number_integer() ? debt::ReadTermsOf(database, debt["id"].get<int64_t>()) : std::nullopt;
    debt["terms"] = terms ? ordered_json::parse(*terms, nullptr, false) : ordered_json(nullptr);
  }
  return debts;
}

ordered_json EntriesOf(SQLite::Database& database) {
  if (!TableExists(database, kEntries)) return ordered_json::array();
  SQLite::Statement query(database, "SELECT * FROM `payments` ORDER BY `id`");
  return RowsOf(query);
}

ordered_json KeptPlansOf(SQLite::Database& database) {
  if (!TableExists(database, kPlans)) return ordered_json::array();
  SQLite::Statement query(database, "SELECT * FROM `kept_plans` ORDER BY `id`");
  ordered_json plans = RowsOf(query);
  const bool withDebts = TableExists(database, kPlanDebts);
  for (ordered_json& plan : plans) {
    plan["debts"] = ordered_json::array();
    if (!withDebts) continue;
    SQLite::Statement debts(database, "SELECT * FROM `kept_plan_debts` WHERE `plan_id` = ? ORDER BY `debt_id`");
    debts.bind(1, plan["id"].get<int64_t>());
    plan["debts"] = RowsOf(debts, "plan_id");
  }
  return plans;
}

// A file's text, or the empty text when there is none.
base::StatusOr<std::string> TextOf(const std::string& path) {
  if (base::PathMissing(path)) return std::string();
  std::string text;
  if (Status read = base::ReadWholeFile(path, text); !read) return read;
  return text;
}

// ---- Reading an export ----

// What the export's rows go into: a table's columns as the program creates it.
struct Column {
  std::string name;
  std::string key;
  std::string type;  // INTEGER, TEXT, BLOB as declared, in capitals
  bool required = false;  // NOT NULL without a default and not the row's own number
};

std::vector<Column> ColumnsOf(SQLite::Database& database, const char* table) {
  SQLite::Statement info(database, std::string("PRAGMA table_info(`") + table + "`)");
  std::vector<Column> columns;
  while (info.executeStep()) {
    Column column;
    column.name = info.getColumn(1).getString();
    column.key = KeyOf(column.name);
    for (const char c : info.getColumn(2).getString()) column.type += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    const bool primaryKey = info.getColumn(5).getInt() > 0 && column.type == "INTEGER";
    column.required = info.getColumn(3).getInt() != 0 && info.getColumn(4).isNull() && !primaryKey;
    columns.push_back(std::move(column));
  }
  return columns;
}

// A refusal of the export, in words for the user.
Status Refused(const std::string& why) { return Status::Failure("This export cannot be imported: " + why); }

// Writes the rows of one table from the export's objects; `extra` are keys the caller reads
// itself, `fixed` columns it sets.
class TableWriter {
 public:
  TableWriter(SQLite::Database& database, const char* table) : database_(database), table_(table) {
    columns_ = ColumnsOf(database, table);
  }

  // `what` names the row for a refusal: "debt 3", "entry 12".
  Status Write(const ordered_json& object, const std::string& what, const std::set<std::string>& extra = {},
               const std::vector<std::pair<std::string, int64_t>>& fixed = {}) {
    if (!object.is_object()) return Refused(what + " is not a JSON object");
    for (const auto& [key, value] : object.items()) {
      if (extra.count(key) > 0) continue;
      const bool known = std::any_of(columns_.begin(), columns_.end(), [&](const Column& c) { return c.key == key; });
      if (!known) return Refused(what + " has a field \"" + key + "\" that no export holds");
    }
    std::string names;
    std::vector<std::pair<const Column*, const ordered_json*>> present;
    for (const Column& column : columns_) {
      const bool isFixed = std::any_of(fixed.begin(), fixed.end(), [&](const auto& f) { return f.first == column.name; });
      if (isFixed) {
        names += (names.empty() ? "`" : ",`") + column.name + "`";
        present.push_back({&column, nullptr});
        continue;
      }
      const auto found = object.find(column.key);
      if (found == object.end() || (found->is_null() && column.required)) {
        if (column.required) return Refused(what + " lacks \"" + column.key + "\"");
        continue;
      }
      names += (names.empty() ? "`" : ",`") + column.name + "`";
      present.push_back({&column, &*found});
    }
    SQLite::Statement& insert = InsertFor(names, present.size());
    insert.reset();
    insert.clearBindings();
    for (size_t i = 0; i < present.size(); ++i) {
      const int index = static_cast<int>(i) + 1;
      const Column& column = *present[i].first;
      if (present[i].second == nullptr) {
        for (const auto& [name, value] : fixed) {
          if (name == column.name) insert.bind(index, value);
        }
        continue;
      }
      const ordered_json& value = *present[i].second;
      if (value.is_null()) {
        insert.bind(index);
      } else if (column.type.find("INT") != std::string::npos) {
        if (!value.is_number_integer()) return Refused(what + ": \"" + column.key + "\" is not a whole number");
        insert.bind(index, value.get<int64_t>());
      } else if (column.type == "BLOB") {
        const std::optional<std::string> bytes = value.is_string() ? FromHex(value.get<std::string>()) : std::nullopt;
        if (!bytes) return Refused(what + ": \"" + column.key + "\" is not hexadecimal bytes");
        insert.bind(index, bytes->data(), static_cast<int>(bytes->size()));
      } else {
        if (!value.is_string()) return Refused(what + ": \"" + column.key + "\" is not text");
        insert.bind(index, value.get<std::string>());
      }
    }
    try {
      insert.exec();
    } catch (const SQLite::Exception& error) {
      return Refused(what + " does not fit the others (" + error.what() + ")");
    }
    return Status::Ok();
  }

 private:
  SQLite::Statement& InsertFor(const std::string& names, size_t count) {
    auto found = inserts_.find(names);
    if (found != inserts_.end()) return *found->second;
    std::string sql = "INSERT INTO `" + std::string(table_) + "` (" + names + ") VALUES (";
    for (size_t i = 0; i < count; ++i) sql += i ? ",?" : "?";
    sql += ")";
    return *inserts_.emplace(names, std::make_unique<SQLite::Statement>(database_, sql)).first->second;
  }

  SQLite::Database& database_;
  const char* table_;
  std::vector<Column> columns_;
  std::map<std::string, std::unique_ptr<SQLite::Statement>> inserts_;
};

const ordered_json* ArrayAt(const ordered_json& document, const char* key, Status& refusal) {
  const auto found = document.find(key);
  if (found == document.end()) {
    refusal = Refused(std::string("it has no \"") + key + "\"");
    return nullptr;
  }
  if (!found->is_array()) {
    refusal = Refused(std::string("its \"") + key + "\" is not a list");
    return nullptr;
  }
  return &*found;
}

// The export's debts, entries and kept plans written into `database`; the debts' identities.
Status FillDatabase(SQLite::Database& database, const ordered_json& document, Imported& imported) {
  Status refusal = Status::Ok();
  const ordered_json* debts = ArrayAt(document, "debts", refusal);
  const ordered_json* entries = debts ? ArrayAt(document, "entries", refusal) : nullptr;
  const ordered_json* plans = entries ? ArrayAt(document, "keptPlans", refusal) : nullptr;
  if (!plans) return refusal;

  std::set<int64_t> ids;
  TableWriter debtWriter(database, kDebts);
  SQLite::Statement setDate(database, debt::statements::kSetBalanceDate);
  for (size_t i = 0; i < debts->size(); ++i) {
    const ordered_json& debt = (*debts)[i];
    const std::string what = "debt " + std::to_string(i + 1);
    if (!debt.is_object() || !debt.contains("id") || !debt["id"].is_number_integer() || debt["id"].get<int64_t>() <= 0) {
      return Refused(what + " has no id above 0");
    }
    const int64_t id = debt["id"].get<int64_t>();
    if (!ids.insert(id).second) return Refused(what + " has the id " + std::to_string(id) + ", which another debt has too");
    for (const char* key : {"dueDay", "name", "type", "total", "monthlyMin", "monthlyActual", "interest"}) {
      if (!debt.contains(key)) return Refused(what + " lacks \"" + key + "\"");
    }
    if (Status written = debtWriter.Write(debt, what, {"balanceDate", "terms"}); !written) return written;
    if (const auto terms = debt.find("terms"); terms != debt.end() && !terms->is_null()) {
      if (!terms->is_object()) return Refused(what + ": \"terms\" is not an object");
      // Checked as the planner checks a debt's terms; an intro is dated by its last month.
      const base::Date today = base::LocalToday();
      const base::StatusOr<std::string> checked = terms::StoredTerms(
          id, terms->dump(-1, ' ', false, ordered_json::error_handler_t::replace), today.year * 12 + today.month - 1);
      if (!checked.ok()) return Refused(what + ": " + checked.status().message());
      if (checked.value() != "{}") debt::WriteTermsOf(database, id, checked.value());
    }
    const auto date = debt.find("balanceDate");
    if (date == debt.end() || date->is_null()) continue;
    if (!date->is_string()) return Refused(what + ": \"balanceDate\" is not text");
    setDate.reset();
    setDate.bind(1, id);
    setDate.bind(2, date->get<std::string>());
    setDate.exec();
  }
  TableWriter entryWriter(database, kEntries);
  for (size_t i = 0; i < entries->size(); ++i) {
    const ordered_json& entry = (*entries)[i];
    const std::string what = "entry " + std::to_string(i + 1);
    if (entry.is_object() && entry.contains("debtId") && entry["debtId"].is_number_integer() &&
        ids.count(entry["debtId"].get<int64_t>()) == 0) {
      return Refused(what + " names the debt " + std::to_string(entry["debtId"].get<int64_t>()) +
                     ", which the export does not hold");
    }
    if (Status written = entryWriter.Write(entry, what); !written) return written;
  }
  TableWriter planWriter(database, kPlans);
  TableWriter planDebtWriter(database, kPlanDebts);
  for (size_t i = 0; i < plans->size(); ++i) {
    const ordered_json& plan = (*plans)[i];
    const std::string what = "kept plan " + std::to_string(i + 1);
    if (!plan.is_object() || !plan.contains("id") || !plan["id"].is_number_integer()) return Refused(what + " has no id");
    if (!plan.contains("debts") || !plan["debts"].is_array()) return Refused(what + " has no list of debts");
    if (Status written = planWriter.Write(plan, what, {"debts"}); !written) return written;
    const int64_t planId = plan["id"].get<int64_t>();
    for (size_t j = 0; j < plan["debts"].size(); ++j) {
      const std::string debtWhat = "debt " + std::to_string(j + 1) + " of " + what;
      if (Status written = planDebtWriter.Write(plan["debts"][j], debtWhat, {}, {{"plan_id", planId}}); !written) {
        return written;
      }
    }
  }
  imported.debts = static_cast<int64_t>(debts->size());
  imported.entries = static_cast<int64_t>(entries->size());
  return Status::Ok();
}

}  // namespace

base::StatusOr<std::string> ExportDocument(const Places& places) {
  ordered_json document = {{"format", kExportFormat}, {"version", kExportVersion}};
  if (base::PathMissing(places.database)) {
    document["debts"] = ordered_json::array();
    document["entries"] = ordered_json::array();
    document["keptPlans"] = ordered_json::array();
  } else {
    debt::OpenedDatabase opened = debt::OpenDatabase(places.database, debt::WhenMissing::Fail);
    if (!opened.status) return Status::Failure("open " + places.database + ": " + opened.status.message());
    try {
      SQLite::Transaction reading(*opened.database, SQLite::TransactionBehavior::DEFERRED);
      document["debts"] = DebtsOf(*opened.database);
      document["entries"] = EntriesOf(*opened.database);
      document["keptPlans"] = KeptPlansOf(*opened.database);
    } catch (const SQLite::Exception& error) {
      return Status::Failure("read " + places.database + ": " + error.what());
    }
  }
  base::StatusOr<std::string> notes = TextOf(places.notes);
  if (!notes.ok()) return notes.status();
  document["notes"] = std::move(notes).value();
  base::StatusOr<std::string> choices = TextOf(places.choices);
  if (!choices.ok()) return choices.status();
  ordered_json parsed = ordered_json::parse(choices.value(), nullptr, false);
  document["choices"] = parsed.is_object() ? std::move(parsed) : ordered_json(nullptr);
  return document.dump(-1, ' ', false, ordered_json::error_handler_t::replace);
}

base::StatusOr<Imported> ReadExport(std::string_view text) {
  ordered_json document;
  try {
    document = ordered_json::parse(text);
  } catch (const ordered_json::parse_error& error) {
    return Status::Failure("This file is not a Tallowin export: it is not JSON (it breaks off or goes wrong at byte " +
                           std::to_string(error.byte) + ").");
  }
  const auto format = document.is_object() ? document.find("format") : document.end();
  if (!document.is_object() || format == document.end() || !format->is_string()) {
    return Status::Failure("This file is not a Tallowin export: it does not say it is one.");
  }
  if (format->get<std::string>() != kExportFormat) {
    return Status::Failure("This file is not a Tallowin export: its format is \"" + format->get<std::string>() +
                           "\", not \"" + std::string(kExportFormat) + "\".");
  }
  const auto version = document.find("version");
  if (version == document.end() || !version->is_number_integer() || version->get<int64_t>() < 1) {
    return Status::Failure("This export has no version Tallowin knows.");
  }
  if (version->get<int64_t>() > kExportVersion) {
    return Status::Failure("This export is of version " + std::to_string(version->get<int64_t>()) +
                           ", made by a newer Tallowin; this one reads version " + std::to_string(kExportVersion) +
                           ". Update Tallowin to import it.");
  }
  Imported imported;
  const auto notes = document.find("notes");
  if (notes != document.end() && !notes->is_null()) {
    if (!notes->is_string()) return Refused("its notes are not text");
    imported.notes = notes->get<std::string>();
  }
  const auto choices = document.find("choices");
  if (choices != document.end() && !choices->is_null()) {
    if (!choices->is_object()) return Refused("its plan choices are not a JSON object");
    imported.choices = choices->dump(-1, ' ', false, ordered_json::error_handler_t::replace);
  }
  try {
    imported.database = std::make_shared<SQLite::Database>(":memory:", SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
    SQLite::Database& database = *imported.database;
    SQLite::Transaction filling(database);
    database.exec(debt::statements::kCreateGoBills);
    database.exec(debt::statements::kCreateGoBillsIndex);
    ledger::CreateLedgerTables(database);
    plan::CreateKeptPlanTables(database);
    if (Status filled = FillDatabase(database, document, imported); !filled) return filled;
    filling.commit();
  } catch (const SQLite::Exception& error) {
    return Refused(error.what());
  }
  return imported;
}

Status PutImportInPlace(const Imported& imported, const Places& places) {
  if (Status copied = CopyIntoDatabaseFile(*imported.database, places.database); !copied) return copied;
  if (Status notes = base::WriteFileAtomically(places.notes, imported.notes); !notes) return notes;
  if (!imported.choices) {
    if (base::PathMissing(places.choices) || base::RemoveFile(places.choices)) return Status::Ok();
    return Status::Failure("cannot remove " + places.choices);
  }
  if (Status folder = base::CreatePrivateFolders(base::FolderOf(places.choices)); !folder) return folder;
  return base::WriteFileAtomically(places.choices, *imported.choices);
}

}  // namespace backup
