/*
 * Writes debts as JSON and reads current and legacy records back, both driven by tables that tie a
 * JSON key to a record member. Encoding walks the debt table in order. Decoding checks the nesting
 * depth, repairs the text, parses it, and then looks up each table key in each list element,
 * carrying on past mismatches while one status keeps the first of them. Legacy records are read
 * the same way and then turned into debts by a separate conversion, which reports a bad due day on
 * its own.
 */
#include "backend/debt/go_bill_json.hpp"

#include <charconv>
#include <nlohmann/json.hpp>

#include "backend/debt/json_text.hpp"
#include "base/ascii.hpp"
#include "base/json_reader.hpp"
#include "base/json_string.hpp"

namespace debt {
namespace {

using Json = nlohmann::ordered_json;

// One field of a record and its JSON key; exactly one of the two members is set.
template <typename Record>
struct Field {
  std::string_view key;
  int64_t Record::*integer = nullptr;
  std::string Record::*text = nullptr;
};

// The order here is the key order of both encoders; reading goes by key and does not depend on it.
// A text member comes third, after a null integer member.
constexpr Field<GoBill> kGoBillFields[] = {
    {"id", &GoBill::ID},
    {"dueDay", &GoBill::DueDay},
    {"name", nullptr, &GoBill::Name},
    {"type", nullptr, &GoBill::DebtType},
    {"total", nullptr, &GoBill::Total},
    {"monthlyMin", nullptr, &GoBill::MonthlyMin},
    {"monthlyActual", nullptr, &GoBill::MonthlyActual},
    {"interest", nullptr, &GoBill::Interest},
};

// "due" is read as text: a file with the number 15 instead of "15" gives a type mismatch and an
// empty Due, which the conversion then cannot parse.
constexpr Field<OldDebtItem> kOldDebtItemFields[] = {
    {"name", nullptr, &OldDebtItem::Name},
    {"type", nullptr, &OldDebtItem::Type},
    {"link", nullptr, &OldDebtItem::Link},
    {"total", nullptr, &OldDebtItem::Total},
    {"monthly", nullptr, &OldDebtItem::Monthly},
    {"due", nullptr, &OldDebtItem::Due},
    {"interest", nullptr, &OldDebtItem::Interest},
};

void AppendFieldValue(std::string& out, const GoBill& bill, const Field<GoBill>& field) {
  if (field.integer != nullptr) out += std::to_string(bill.*field.integer);
  else base::AppendJsonString(out, bill.*field.text);
}

// The value whose key is `key`; without one, the last whose key differs only in case.
const Json* FindValue(const Json& object, std::string_view key) {
  const Json* folded = nullptr;
  for (const auto& [name, value] : object.items()) {
    if (name == key) return &value;
    // The search goes on after a match by case alone, since an exact key may still follow. For
    // "name", {"NAME":"a","Name":"b"} gives "b", but a "name" anywhere in the object wins over
    // both.
    if (base::EqualIgnoringAsciiCase(name, key)) folded = &value;
  }
  return folded;
}

base::Status TypeMismatch(std::string_view key, const Json& value, std::string_view expected) {
  std::string text = "json: the value of \"";
  text += key;
  text += "\" is ";
  const std::string_view type = value.type_name();
  text += (type == "object" || type == "array") ? "an " : "a ";
  text += type;
  text += ", expected ";
  text += expected;
  return base::Status::Failure(std::move(text));
}

// Reads one field; returns the mismatch, if any, and leaves the field at zero then.
template <typename Record>
base::Status ReadField(const Json& value, const Field<Record>& field, Record& record) {
  // A null counts as an absent value: the field keeps its default and no error is reported.
  if (value.is_null()) return base::Status::Ok();
  if (field.text != nullptr) {
    if (!value.is_string()) return TypeMismatch(field.key, value, "a string");
    record.*field.text = value.template get_ref<const std::string&>();
    return base::Status::Ok();
  }
  // The parser holds non-negative integers as unsigned, so they need the upper bound before the
  // conversion: 9223372036854775807 passes and 9223372036854775808 is a mismatch. Negative
  // integers are already signed, while 1.0 and 1e3 are floating-point and refused.
  if (value.is_number_integer() &&
      (!value.is_number_unsigned() ||
       value.template get<uint64_t>() <= static_cast<uint64_t>(INT64_MAX))) {
    record.*field.integer = value.template get<int64_t>();
    return base::Status::Ok();
  }
  return TypeMismatch(field.key, value, "a plain integer within the signed 64-bit range");
}

// Later failures are dropped, so the status names the earliest mismatch in list order and, within
// a record, in table order.
void KeepFirstFailure(base::Status& first, base::Status next) {
  if (first.ok() && !next.ok()) first = std::move(next);
}

template <typename Record, size_t N>
Record ReadRecord(const Json& element, const Field<Record> (&fields)[N], base::Status& status) {
  Record record;
  // A null element becomes a record of defaults without an error. Another non-object gives the
  // same record with a mismatch, so the list keeps one record per array element.
  if (element.is_null()) return record;
  if (!element.is_object()) {
    KeepFirstFailure(status, TypeMismatch("list element", element, "an object"));
    return record;
  }
  for (const Field<Record>& field : fields) {
    if (const Json* value = FindValue(element, field.key)) {
      KeepFirstFailure(status, ReadField(*value, field, record));
    }
  }
  return record;
}

template <typename Record, size_t N>
Decoded<Record> DecodeList(std::string_view text, const Field<Record> (&fields)[N]) {
  Decoded<Record> decoded;
  Json document;
  bool tooDeep = false;
  // Only excessive depth stops here, before the parser builds the nested document. Any other fault
  // found by the scan is left to the parse below, whose message is the one reported.
  if (!base::json::ScanDocument(text, &tooDeep) && tooDeep) {
    decoded.status = base::Status::Failure("json: the document " + base::json::FaultText(base::json::Fault::TooDeep, 0));
    return decoded;
  }
  try {
    document = Json::parse(PrepareJsonText(text));
  } catch (const Json::exception& error) {
    decoded.status = base::Status::Failure(error.what());
    return decoded;
  }
  if (document.is_null()) return decoded;
  if (!document.is_array()) {
    decoded.status = TypeMismatch("document", document, "an array");
    return decoded;
  }
  decoded.records.reserve(document.size());
  for (const Json& element : document) {
    decoded.records.push_back(ReadRecord(element, fields, decoded.status));
  }
  return decoded;
}

}  // namespace

void AppendGoBill(std::string& out, const GoBill& bill) {
  char separator = '{';
  // The first pass writes the opening brace as its separator and later passes write a comma, so
  // the table must not be empty.
  for (const Field<GoBill>& field : kGoBillFields) {
    out += separator;
    separator = ',';
    out += '"';
    out += field.key;
    out += "\":";
    AppendFieldValue(out, bill, field);
  }
  out += '}';
}

std::string EncodeGoBills(const std::vector<GoBill>& bills) {
  std::string out = "[";
  for (size_t i = 0; i < bills.size(); ++i) {
    if (i > 0) out += ',';
    AppendGoBill(out, bills[i]);
  }
  out += ']';
  return out;
}

std::string EncodeGoBillsIndented(const std::vector<GoBill>& bills) {
  // Without this case an empty list would come out as brackets with a line feed between them.
  if (bills.empty()) return "[]";
  std::string out = "[\n";
  for (size_t i = 0; i < bills.size(); ++i) {
    out += "    {\n";
    for (size_t f = 0; f < std::size(kGoBillFields); ++f) {
      out += "        \"";
      out += kGoBillFields[f].key;
      out += "\": ";
      AppendFieldValue(out, bills[i], kGoBillFields[f]);
      out += f + 1 < std::size(kGoBillFields) ? ",\n" : "\n";
    }
    out += i + 1 < bills.size() ? "    },\n" : "    }\n";
  }
  out += ']';
  return out;
}

Decoded<GoBill> DecodeGoBills(std::string_view json) { return DecodeList(json, kGoBillFields); }

Decoded<OldDebtItem> DecodeOldDebtItems(std::string_view json) {
  return DecodeList(json, kOldDebtItemFields);
}

// Checking the digits first refuses blanks, a second sign and trailing text: "+7" gives 7, while
// "7th", "+-7" and "-" give nothing.
std::optional<int64_t> ParseDecimalInt64(std::string_view text) {
  const bool signed_ = !text.empty() && (text[0] == '+' || text[0] == '-');
  const std::string_view digits = text.substr(signed_ ? 1 : 0);
  if (digits.empty()) return std::nullopt;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
  }
  // from_chars takes a minus sign but no plus sign.
  const std::string_view number = text[0] == '-' ? text : digits;
  int64_t value = 0;
  const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
  // Digits alone do not guarantee the range: 9223372036854775808 gets this far and is refused as
  // out of range.
  if (error != std::errc() || end != number.data() + number.size()) return std::nullopt;
  return value;
}

// A bad due day does not stop the conversion: the other fields are still copied, and the caller
// decides what to do with `dueStatus`. ID stays 0, so the SQLite store numbers the debt when it is
// saved, and Link has no counterpart and is dropped.
GoBill ConvertOldDebtItem(const OldDebtItem& old, base::Status& dueStatus) {
  GoBill bill;
  if (const std::optional<int64_t> due = ParseDecimalInt64(old.Due)) {
    bill.DueDay = *due;
    dueStatus = base::Status::Ok();
  } else {
    dueStatus = base::Status::Failure("parse due \"" + old.Due +
                                      "\": not a decimal integer within the signed 64-bit range");
  }
  bill.Name = old.Name;
  bill.DebtType = old.Type;
  bill.Total = old.Total;
  // The legacy record has a single monthly amount, which serves as both the minimum and the actual
  // payment.
  bill.MonthlyMin = old.Monthly;
  bill.MonthlyActual = old.Monthly;
  bill.Interest = old.Interest;
  return bill;
}

}  // namespace debt
