#include "backend/backup/transfer.hpp"

#include <algorithm>
#include <cctype>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <vector>

#include "backend/debt/debt_rows.hpp"
#include "backend/ledger/payments_store.hpp"
#include "backend/debt/terms_store.hpp"
#include "backend/plan/debt_terms.hpp"
#include "backend/plan/kept_store.hpp"
#include "backend/store/connection.hpp"
#include "base/atomic_file.hpp"
#include "base/file_system.hpp"
#include "base/home.hpp"

namespace backup {
namespace {

using base::Status;
using nlohmann::ordered_json;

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

// Every row as an object keyed by its columns' keys.
ordered_json RowsOf(const debt::StoredRows& rows) {
  ordered_json objects = ordered_json::array();
  for (const std::vector<debt::StoredValue>& row : rows.rows) {
    ordered_json object = ordered_json::object();
    for (size_t i = 0; i < row.size(); ++i) object[KeyOf(rows.columns[i])] = JsonOf(row[i]);
    objects.push_back(std::move(object));
  }
  return objects;
}

// The debts with their balance dates last, as "balanceDate".
ordered_json DebtsOf(store::Connection& connection) {
  ordered_json debts = RowsOf(debt::DatedRows(connection));
  for (ordered_json& debt : debts) {
    ordered_json date = std::move(debt["knownOn"]);
    debt.erase("knownOn");
    debt["balanceDate"] = std::move(date);
    const std::optional<std::string> terms =
        debt["id"].is_number_integer() ? debt::ReadTermsOf(connection, debt["id"].get<int64_t>()) : std::nullopt;
    debt["terms"] = terms ? ordered_json::parse(*terms, nullptr, false) : ordered_json(nullptr);
  }
  return debts;
}

ordered_json KeptPlansOf(store::Connection& connection) {
  ordered_json plans = RowsOf(plan::KeptPlanRows(connection));
  for (ordered_json& kept : plans) kept["debts"] = RowsOf(plan::KeptPlanDebtRows(connection, kept["id"].get<int64_t>()));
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

// A refusal of the export, in words for the user.
Status Refused(const std::string& why) { return Status::Failure("This export cannot be imported: " + why); }

// Writes the rows of one table from the export's objects, through its module's writer;
// `extra` are keys the caller reads itself, `fixed` columns it sets.
class TableWriter {
 public:
  explicit TableWriter(store::RowWriter writer) : writer_(std::move(writer)) {}

  // `what` names the row for a refusal: "debt 3", "entry 12".
  Status Write(const ordered_json& object, const std::string& what, const std::set<std::string>& extra = {},
               const std::vector<std::pair<std::string, int64_t>>& fixed = {}) {
    if (!object.is_object()) return Refused(what + " is not a JSON object");
    const std::vector<store::Column>& columns = writer_.columns();
    for (const auto& [key, value] : object.items()) {
      if (extra.count(key) > 0) continue;
      const bool known = std::any_of(columns.begin(), columns.end(), [&](const store::Column& c) { return KeyOf(c.name) == key; });
      if (!known) return Refused(what + " has a field \"" + key + "\" that no export holds");
    }
    store::NamedValues row;
    for (const store::Column& column : columns) {
      const auto isFixed = std::find_if(fixed.begin(), fixed.end(), [&](const auto& f) { return f.first == column.name; });
      if (isFixed != fixed.end()) {
        store::Value value;
        value.type = store::Value::Type::Integer;
        value.integer = isFixed->second;
        row.emplace_back(column.name, std::move(value));
        continue;
      }
      const std::string key = KeyOf(column.name);
      const auto found = object.find(key);
      if (found == object.end() || (found->is_null() && column.required)) {
        if (column.required) return Refused(what + " lacks \"" + key + "\"");
        continue;
      }
      store::Value value;
      if (Status read = ValueOf(*found, column, what, value); !read) return read;
      row.emplace_back(column.name, std::move(value));
    }
    try {
      writer_.Write(row);
    } catch (const store::StatementFailure& error) {
      return Refused(what + " does not fit the others (" + error.what() + ")");
    }
    return Status::Ok();
  }

 private:
  // A value of the document as its column takes it: whole numbers, hexadecimal bytes or text.
  static Status ValueOf(const ordered_json& value, const store::Column& column, const std::string& what,
                        store::Value& into) {
    const std::string key = KeyOf(column.name);
    if (value.is_null()) return Status::Ok();
    if (column.type.find("INT") != std::string::npos) {
      if (!value.is_number_integer()) return Refused(what + ": \"" + key + "\" is not a whole number");
      into.type = store::Value::Type::Integer;
      into.integer = value.get<int64_t>();
    } else if (column.type == "BLOB") {
      const std::optional<std::string> bytes = value.is_string() ? FromHex(value.get<std::string>()) : std::nullopt;
      if (!bytes) return Refused(what + ": \"" + key + "\" is not hexadecimal bytes");
      into.type = store::Value::Type::Blob;
      into.bytes = *bytes;
    } else {
      if (!value.is_string()) return Refused(what + ": \"" + key + "\" is not text");
      into.type = store::Value::Type::Text;
      into.bytes = value.get<std::string>();
    }
    return Status::Ok();
  }

  store::RowWriter writer_;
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
Status FillDatabase(store::Connection& connection, const ordered_json& document, Imported& imported) {
  Status refusal = Status::Ok();
  const ordered_json* debts = ArrayAt(document, "debts", refusal);
  const ordered_json* entries = debts ? ArrayAt(document, "entries", refusal) : nullptr;
  const ordered_json* plans = entries ? ArrayAt(document, "keptPlans", refusal) : nullptr;
  if (!plans) return refusal;

  std::set<int64_t> ids;
  TableWriter debtWriter(debt::DebtWriter(connection));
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
      if (checked.value() != "{}") debt::WriteTermsOf(connection, id, checked.value());
    }
    const auto date = debt.find("balanceDate");
    if (date == debt.end() || date->is_null()) continue;
    if (!date->is_string()) return Refused(what + ": \"balanceDate\" is not text");
    debt::SetBalanceDate(connection, id, date->get<std::string>());
  }
  TableWriter entryWriter(ledger::EntryWriter(connection));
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
  TableWriter planWriter(plan::KeptPlanWriter(connection));
  TableWriter planDebtWriter(plan::KeptPlanDebtWriter(connection));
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
    store::Opened opened = store::Open(places.database, store::Version::Ledger, store::Access::Read);
    if (!opened.status) return Status::Failure("open " + places.database + ": " + opened.status.message());
    store::Connection& connection = *opened.connection;
    const Status read = store::Guarded([&] {
      store::Transaction reading(connection, store::Transaction::Kind::Read);
      // A file that holds no debts' table is not the program's: it has nothing to export.
      const bool ours = connection.HasTable("go_bills");
      document["debts"] = ours ? DebtsOf(connection) : ordered_json::array();
      document["entries"] = ours ? RowsOf(ledger::EntryRows(connection)) : ordered_json::array();
      document["keptPlans"] = ours ? KeptPlansOf(connection) : ordered_json::array();
    });
    if (!read) return Status::Failure("read " + places.database + ": " + read.message());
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
  Status filled = Status::Ok();
  const Status built = store::Guarded([&] {
    const std::unique_ptr<store::Connection> connection = store::OpenInMemory();
    store::Transaction filling(*connection, store::Transaction::Kind::Write);
    filled = FillDatabase(*connection, document, imported);
    if (filled) filling.Commit();
    imported.database = connection->shared();
  });
  if (!built) return Refused(built.message());
  if (!filled) return filled;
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
