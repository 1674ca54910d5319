/*
 * Turns the debts, entries, kept plans, notes and choices into one JSON document and reads such a
 * document back. Going out, ExportDocument takes the rows inside one read transaction and names
 * their columns through KeyOf. Coming in, ReadExport streams the rows through RowFiller into a
 * database in memory, then ReadDescription checks the format and version, and RowFiller's Finish
 * checks the lists against one another. Faults travel as Status values, and a statement that
 * throws is turned into one on the way. Nothing at the user's places changes until
 * PutImportInPlace hands the finished import to ReplaceTogether.
 */
#include "backend/backup/transfer.hpp"

#include <algorithm>
#include <cctype>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <vector>

#include "backend/backup/export_stream.hpp"
#include "backend/backup/replace_journal.hpp"
#include "backend/debt/debt_rows.hpp"
#include "backend/ledger/payments_store.hpp"
#include "backend/debt/terms_store.hpp"
#include "backend/plan/debt_terms.hpp"
#include "backend/plan/kept_store.hpp"
#include "backend/store/connection.hpp"
#include "base/atomic_file.hpp"
#include "base/file_system.hpp"
#include "base/home.hpp"
#include "base/json_string.hpp"
#include "base/json_tree.hpp"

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
  // An underscore is dropped and the letter after it raised, so monthly_min becomes monthlyMin.
  // The export names fields this way and TableWriter looks them up this way, so a change here also
  // changes which documents can be read.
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
    // The cast matters because char may be signed: byte 0xe9 would shift to a negative index. As
    // unsigned it gives 14 and 9, written "e9".
    hex += kDigits[static_cast<unsigned char>(c) >> 4];
    hex += kDigits[static_cast<unsigned char>(c) & 15];
  }
  return hex;
}

// The reverse of Hex, so it takes lower-case digits and refuses "E9". An odd length or a foreign
// character gives nothing, while empty text gives empty bytes, which is a valid blob.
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

// Text and blobs both come out as JSON strings, so the import tells them apart by the column's
// type in ValueOf. Null leaves the switch and becomes JSON null.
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
    // ordered_json keeps the order of insertion, so taking the date out and adding it again under
    // its new name moves it behind the columns.
    ordered_json date = std::move(debt["knownOn"]);
    debt.erase("knownOn");
    debt["balanceDate"] = std::move(date);
    const std::optional<std::string> terms =
        debt["id"].is_number_integer() ? debt::ReadTermsOf(connection, debt["id"].get<int64_t>()) : std::nullopt;
    debt["terms"] = terms ? ordered_json::parse(*terms, nullptr, false) : ordered_json(nullptr);
  }
  return debts;
}

// Nests the debt rows of a plan inside it under "debts", the shape that RowFiller::Plan takes
// apart again.
ordered_json KeptPlansOf(store::Connection& connection) {
  ordered_json plans = RowsOf(plan::KeptPlanRows(connection));
  for (ordered_json& kept : plans) kept["debts"] = RowsOf(plan::KeptPlanDebtRows(connection, kept["id"].get<int64_t>()));
  return plans;
}

// A file's text, or the empty text when there is none.
base::StatusOr<std::string> TextOf(const std::string& path) {
  // Testing for the missing file first keeps it apart from a failed read, which stops the export
  // with its status.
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
    // Unknown keys are refused before the row is built, so a misspelt optional field is reported
    // instead of being silently dropped.
    for (const auto& item : object.items()) {
      const std::string& key = item.key();  // a name a lambda can take, for clang++ 14 too
      if (extra.count(key) > 0) continue;
      const bool known = std::any_of(columns.begin(), columns.end(), [&](const store::Column& c) { return KeyOf(c.name) == key; });
      if (!known) return Refused(what + " has a field " + base::QuotedForRefusal(key) + " that no export holds");
    }
    store::NamedValues row;
    // The row follows the table's columns, not the object's order. A fixed column takes the
    // caller's number even if the object carries a value under that key.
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
      // A null counts as missing for a required column, but goes on to ValueOf for an optional
      // one. An optional column that is absent is left out of the row.
      if (found == object.end() || (found->is_null() && column.required)) {
        if (column.required) return Refused(what + " lacks \"" + key + "\"");
        continue;
      }
      store::Value value;
      if (Status read = ValueOf(*found, column, what, value); !read) return read;
      row.emplace_back(column.name, std::move(value));
    }
    // Values of the right type can still break a rule of the table. Catching the failure here lets
    // the message name the row; other exceptions pass on to store::Guarded in RowFiller::Row.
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
    // A type containing INT, such as INTEGER or BIGINT, takes whole numbers; 3.0 is refused
    // because the parser holds it as floating point. BLOB has to match exactly, and a column of
    // another type takes text.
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

// Gives a pointer into the document, good while the document lives unchanged. When it returns null
// the reason is in `refusal`, which is otherwise left as it was.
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

// The export's debts, entries and kept plans written into the database one row at a time, as
// they are read; the first fault is kept and the rows after it are passed over.
class RowFiller {
 public:
  // The writers share the caller's connection, so their rows belong to the transaction ReadExport
  // opens on it before building the filler. The connection must outlive the filler.
  explicit RowFiller(store::Connection& connection)
      : connection_(connection), debtWriter_(debt::DebtWriter(connection)), entryWriter_(ledger::EntryWriter(connection)),
        planWriter_(plan::KeptPlanWriter(connection)), planDebtWriter_(plan::KeptPlanDebtWriter(connection)) {}

  void Row(const std::string& list, size_t index, const ordered_json& row) {
    if (!refusal_) return;
    // Two kinds of failure end in refusal_: a check returns one, and an exception that Guarded
    // catches leaves the assignment inside undone, so it is recorded afterwards.
    const Status written = store::Guarded([&] {
      if (list == "debts") refusal_ = Debt(index, row);
      else if (list == "entries") refusal_ = Entry(index, row);
      else refusal_ = Plan(index, row);
    });
    if (!written) refusal_ = Refused(written.message());
  }

  // The lists all there, every entry's debt among the debts; the counts.
  Status Finish(const ordered_json& document, Imported& imported) {
    Status refusal = Status::Ok();
    // The lists are looked up one after another, so the refusal names the first at fault. A
    // missing list is reported ahead of a bad row, because refusal_ is tested after this.
    const ordered_json* debts = ArrayAt(document, "debts", refusal);
    const ordered_json* entries = debts ? ArrayAt(document, "entries", refusal) : nullptr;
    const ordered_json* plans = entries ? ArrayAt(document, "keptPlans", refusal) : nullptr;
    if (!plans) return refusal;
    if (!refusal_) return refusal_;
    // By now ids_ is complete. If the entries came first and the one at index 4 names debt 9, the
    // pair (4, 9) is looked up here, and a refusal speaks of entry 5.
    for (const auto& [index, debtId] : entriesBeforeTheirDebts_) {
      if (ids_.count(debtId) == 0) return UnknownDebt(index, debtId);
    }
    imported.debts = static_cast<int64_t>(ids_.size());
    imported.entries = entries_;
    return Status::Ok();
  }

 private:
  static Status UnknownDebt(size_t index, int64_t debtId) {
    return Refused("entry " + std::to_string(index + 1) + " names the debt " + std::to_string(debtId) +
                   ", which the export does not hold");
  }

  Status Debt(size_t index, const ordered_json& debt) {
    const std::string what = "debt " + std::to_string(index + 1);
    // `contains` is asked first because operator[] on a const JSON object must not be given a
    // missing key.
    const std::optional<int64_t> readId = debt.is_object() && debt.contains("id") ? base::json::IdOf(debt["id"]) : std::nullopt;
    if (!readId) return Refused(what + " has no id from 1 to 9223372036854775807");
    const int64_t id = *readId;
    if (!ids_.insert(id).second) return Refused(what + " has the id " + std::to_string(id) + ", which another debt has too");
    // These keys must be present whatever the table's columns allow to be left out; a null among
    // them is left for Write to judge.
    for (const char* key : {"dueDay", "name", "type", "total", "monthlyMin", "monthlyActual", "interest"}) {
      if (!debt.contains(key)) return Refused(what + " lacks \"" + key + "\"");
    }
    // The row goes in before its terms and date, which are stored afterwards by its id. Naming
    // both keys as extra keeps Write from refusing them as unknown.
    if (Status written = debtWriter_.Write(debt, what, {"balanceDate", "terms"}); !written) return written;
    if (const auto terms = debt.find("terms"); terms != debt.end() && !terms->is_null()) {
      if (!terms->is_object()) return Refused(what + ": \"terms\" is not an object");
      // Checked as the planner checks a debt's terms; an intro is dated by its last month.
      const base::Date today = base::LocalToday();
      // The last argument numbers months in one running count: month 12 of 2025 gives 2025 * 12 +
      // 12 - 1 = 24311 and month 1 of 2026 gives 24312, so neighbouring months differ by one
      // across a year's end.
      const base::StatusOr<std::string> checked = terms::StoredTerms(
          id, terms->dump(-1, ' ', false, ordered_json::error_handler_t::replace), today.year * 12 + today.month - 1);
      if (!checked.ok()) return Refused(what + ": " + checked.status().message());
      // The checked text is stored, not the export's own. "{}" holds no terms, so nothing is
      // written for it.
      if (checked.value() != "{}") debt::WriteTermsOf(connection_, id, checked.value());
    }
    const auto date = debt.find("balanceDate");
    if (date == debt.end() || date->is_null()) return Status::Ok();
    if (!date->is_string()) return Refused(what + ": \"balanceDate\" is not text");
    debt::SetBalanceDate(connection_, id, date->get<std::string>());
    return Status::Ok();
  }

  // An entry read before any debt is looked for again once every debt is read.
  Status Entry(size_t index, const ordered_json& entry) {
    if (entry.is_object() && entry.contains("debtId") && entry["debtId"].is_number_integer() &&
        ids_.count(entry["debtId"].get<int64_t>()) == 0) {
      // While ids_ is empty the entries may simply stand before the debts in the document, so the
      // entry is noted for Finish and still written now. Once a debt has been read, an unknown id
      // is refused at once.
      if (ids_.empty()) entriesBeforeTheirDebts_.emplace_back(index, entry["debtId"].get<int64_t>());
      else return UnknownDebt(index, entry["debtId"].get<int64_t>());
    }
    ++entries_;
    return entryWriter_.Write(entry, "entry " + std::to_string(index + 1));
  }

  Status Plan(size_t index, const ordered_json& plan) {
    const std::string what = "kept plan " + std::to_string(index + 1);
    if (!plan.is_object() || !plan.contains("id") || !plan["id"].is_number_integer()) return Refused(what + " has no id");
    if (!plan.contains("debts") || !plan["debts"].is_array()) return Refused(what + " has no list of debts");
    // The plan's row is written before the rows of its debts, which carry its id. "debts" is
    // passed as extra because the loop below writes it.
    if (Status written = planWriter_.Write(plan, what, {"debts"}); !written) return written;
    const int64_t planId = plan["id"].get<int64_t>();
    for (size_t j = 0; j < plan["debts"].size(); ++j) {
      const std::string debtWhat = "debt " + std::to_string(j + 1) + " of " + what;
      // The enclosing plan's id is set as a fixed column, so a debt nested in plan 7 is written
      // for plan 7 whatever "planId" it carries.
      if (Status written = planDebtWriter_.Write(plan["debts"][j], debtWhat, {}, {{"plan_id", planId}}); !written) {
        return written;
      }
    }
    return Status::Ok();
  }

  store::Connection& connection_;
  TableWriter debtWriter_, entryWriter_, planWriter_, planDebtWriter_;
  // The ids of the debts read so far. They catch a repeated id, show whether an entry's debt
  // exists and, being unique, give the count of debts.
  std::set<int64_t> ids_;
  std::vector<std::pair<size_t, int64_t>> entriesBeforeTheirDebts_;
  int64_t entries_ = 0;
  Status refusal_ = Status::Ok();
};

// The document's format and version, its notes and choices.
Status ReadDescription(const ordered_json& document, Imported& imported) {
  const auto format = document.is_object() ? document.find("format") : document.end();
  if (!document.is_object() || format == document.end() || !format->is_string()) {
    return Status::Failure("This file is not a Tallowin export: it does not say it is one.");
  }
  if (format->get<std::string>() != kExportFormat) {
    return Status::Failure("This file is not a Tallowin export: its format is " +
                           base::QuotedForRefusal(format->get<std::string>()) + ", not \"" + std::string(kExportFormat) + "\".");
  }
  const auto version = document.find("version");
  if (version == document.end() || !version->is_number_integer() || version->get<int64_t>() < 1) {
    return Status::Failure("This export has no version Tallowin knows.");
  }
  // With kExportVersion at 1, the test above and this one let just version 1 through. Raising the
  // constant would also admit older documents, which the reading code would then have to handle.
  if (version->get<int64_t>() > kExportVersion) {
    return Status::Failure("This export is of version " + std::to_string(version->get<int64_t>()) +
                           ", made by a newer Tallowin; this one reads version " + std::to_string(kExportVersion) +
                           ". Update Tallowin to import it.");
  }
  const auto notes = document.find("notes");
  if (notes != document.end() && !notes->is_null()) {
    if (!notes->is_string()) return Refused("its notes are not text");
    imported.notes = notes->get<std::string>();
  }
  const auto choices = document.find("choices");
  if (choices != document.end() && !choices->is_null()) {
    if (!choices->is_object()) return Refused("its plan choices are not a JSON object");
    // The replace handler puts U+FFFD in place of bytes that are not UTF-8, where dump would
    // otherwise throw.
    imported.choices = choices->dump(-1, ' ', false, ordered_json::error_handler_t::replace);
  }
  return Status::Ok();
}

}  // namespace

base::StatusOr<std::string> ExportDocument(const Places& places) {
  ordered_json document = {{"format", kExportFormat}, {"version", kExportVersion}};
  // A database that does not exist yet is not a failure. The lists are still written, empty,
  // because Finish refuses a document without them.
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
  ordered_json parsed = base::json::ReadTree<ordered_json>(choices.value(), base::json::kRequestBytes);
  // A value other than an object is written as null, which ReadDescription takes as no choices.
  document["choices"] = parsed.is_object() ? std::move(parsed) : ordered_json(nullptr);
  return document.dump(-1, ' ', false, ordered_json::error_handler_t::replace);
}

// The rows go into a database in memory as they are read, so that the document's tree never
// holds them all.
base::StatusOr<Imported> ReadExport(std::string_view text) {
  Imported imported;
  Status read = Status::Ok();
  // `built` tells of an exception while filling, `read` of a fault found in the document. Both are
  // tested before the import is given out.
  const Status built = store::Guarded([&] {
    const std::unique_ptr<store::Connection> connection = store::OpenInMemory();
    store::Transaction filling(*connection, store::Transaction::Kind::Write);
    RowFiller filler(*connection);
    base::json::Fault fault = base::json::Fault::None;
    size_t stoppedAt = 0;
    const ordered_json document = ReadDocumentByRows(
        text, base::json::kDocumentBytes, {"debts", "entries", "keptPlans"},
        [&](const std::string& list, size_t index, const ordered_json& row) { filler.Row(list, index, row); }, fault,
        stoppedAt);
    if (fault != base::json::Fault::None) {
      read = Status::Failure("This file is not a Tallowin export: it " + base::json::FaultText(fault, base::json::kDocumentBytes) +
                             (stoppedAt > 0 ? " (it breaks off or goes wrong at byte " + std::to_string(stoppedAt) + ")" : "") + ".");
      return;
    }
    // The description is judged before the rows, so a document of another format or a newer
    // version is told so instead of drawing a complaint about some row's field.
    read = ReadDescription(document, imported);
    if (read) read = filler.Finish(document, imported);
    // The commit has to come before the lambda ends and destroys the transaction. After a refusal
    // the rows stay uncommitted and the database is not given out.
    if (read) filling.Commit();
    // The connection ends with the lambda; this shared pointer keeps the database in memory alive
    // for PutImportInPlace.
    imported.database = connection->shared();
  });
  if (!built) return Refused(built.message());
  if (!read) return read;
  return imported;
}

// Expects the result of a successful ReadExport, since `database` must not be null. The notes are
// a plain string and arrive as a present value even when empty, while the choices can arrive as
// nothing.
Status PutImportInPlace(const Imported& imported, const Places& places) {
  return ReplaceTogether(places, *imported.database, imported.notes, imported.choices);
}

}  // namespace backup
